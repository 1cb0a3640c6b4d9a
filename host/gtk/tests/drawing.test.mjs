// What the program redraws, as the X server sees it drawn into the window:
// a key redraws the input line alone, a printed line the output's lines, and
// nothing is redrawn while the player only looks. WebKitGTK, drawing without
// compositing, repaints the whole window where the page lets it (the caret's
// blink, the input line emptied while the caret is in it, a full-width output
// scrolling); at 4K that is a quarter of a second a key.
import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";
import { DesktopSession, SCREEN } from "../../../testing/desktop-session.mjs";
import { waitFor } from "../../../testing/waiting.mjs";

const DAMAGE_REPORT = new URL("../../../build/host/gtk/damage_report", import.meta.url).pathname;
const { width, height } = SCREEN;
// The input line is the bottom row; the prompt takes its first four cells.
const INPUT_ROW_TOP = height - 30;

let session;
beforeEach(async () => (session = await DesktopSession.start()));
afterEach(() => session.stop());

/** Collects the rectangles damaged in `window` from the moment it resolves. */
async function watchDamage(window) {
  const report = spawn(DAMAGE_REPORT, [window], { env: session.env, stdio: ["ignore", "pipe", "inherit"] });
  const watcher = { rects: [], lastAt: Date.now(), stop: () => report.kill() };
  const lines = createInterface({ input: report.stdout });
  await new Promise((resolve, reject) => {
    report.once("exit", (code) => reject(new Error(`damage_report ended with ${code}`)));
    lines.on("line", (line) => {
      if (line === "watching") return resolve();
      const [x, y, w, h] = line.split(" ").map(Number);
      watcher.rects.push({ x, y, width: w, height: h });
      watcher.lastAt = Date.now();
    });
  });
  return watcher;
}

const touchesInputRow = (rect) => rect.y + rect.height > INPUT_ROW_TOP;
const aboveInputRow = (rect) => rect.y < INPUT_ROW_TOP;
// How long after a change's first frame the engine may still draw for it: a
// whole-window repaint after the first frame comes within a few frames.
const FOLLOWING_FRAMES_MS = 400;
const describeRects = (rects) => rects.map((r) => `${r.width}×${r.height} at ${r.x},${r.y}`).join("; ");

/**
 * Types `line` and presses Enter once its keys have been drawn and nothing has
 * been drawn for a while; collects what Enter redraws from then on. With a
 * key's frame still on its way, the engine draws the emptied input line and
 * the output's new lines in one frame, as their bounding box where that
 * wastes at most three quarters of it: at 1280 × 800 most of the window
 * (larger screens never meet that rule). A player's Enter after the last
 * key may meet it too; this test looks for what the page itself repaints.
 */
async function submit(damage, line) {
  await session.x("xdotool", "type", "--delay", "15", line);
  await waitFor(() => Date.now() - damage.lastAt >= FOLLOWING_FRAMES_MS, { interval: 20, what: `the keys of ${JSON.stringify(line)} drawn` });
  damage.rects = [];
  await session.x("xdotool", "key", "Return");
}

// The input row's cells are 10 px wide from x = 40, after the prompt; a
// caret after n characters stands in column 41 + 10 n.
const caretAfter = (characters) => 41 + 10 * characters;
// A frame or two for what a key changes, and the field's own repaint after them.
const SETTLED_MS = 300;

describe("what the input row shows", () => {
  test("one caret, where the text ends, however the field is emptied or replaced", async () => {
    const game = await session.startGame();
    await session.command(game, "help");
    // Each step, what the field then holds, and whether the answer to an Enter is awaited.
    const steps = [
      [() => session.x("xdotool", "type", "--delay", "15", "dir"), "dir"],
      [() => session.x("xdotool", "key", "Return"), "", "answered"],
      [() => session.x("xdotool", "key", "Up"), "dir"],
      [() => session.x("xdotool", "key", "Up"), "help"],
      [() => session.x("xdotool", "key", "Down"), "dir"],
      [() => session.x("xdotool", "key", "Down"), ""],
      [() => session.x("xdotool", "type", "--delay", "15", "cd"), "cd"],
      [() => session.x("xdotool", "key", "BackSpace", "BackSpace"), ""],
      [() => session.x("xdotool", "key", "Up"), "dir"],
      [() => session.x("xdotool", "key", "shift+Home", "BackSpace"), ""],
      [() => session.x("xdotool", "type", "--delay", "15", "help"), "help"],
      // A click on the output keeps the focus in the field, its text selected: no caret.
      [() => session.x("xdotool", "mousemove", "400", "200", "click", "1"), "help", "selected"],
      [() => session.x("xdotool", "key", "End"), "help"],
      [() => session.x("xdotool", "key", "Return"), "", "answered"],
    ];
    for (const [act, holds, then] of steps) {
      const before = game.output.length;
      await act();
      if (then === "answered") await game.waitForAnswer(before + 1);
      await sleep(SETTLED_MS);
      const expected = then === "selected" ? [] : [caretAfter(holds.length)];
      assert.deepEqual(await session.caretColumns(), expected, `carets with ${JSON.stringify(holds)} in the field`);
    }
    await session.shutDown(game);
  });
});

describe("what the game redraws", () => {
  test("nothing while the player only looks: the caret stays lit", async () => {
    const game = await session.startGame();
    const damage = await watchDamage(game.window);
    try {
      await new Promise((resolve) => setTimeout(resolve, 2500));
      assert.deepEqual(damage.rects, [], `redrawn while idle: ${describeRects(damage.rects)}`);
      // The caret sits right after the four-cell prompt, lit.
      assert.ok(await session.caretLit(), "the caret is lit");
    } finally {
      damage.stop();
    }
    await session.shutDown(game);
  });

  test("a key redraws the input line alone, also where it empties or recalls the line", async () => {
    const game = await session.startGame();
    await session.command(game, "dir");
    const damage = await watchDamage(game.window);
    try {
      // Each key, and what the field holds after it.
      const keys = [
        ["x", "x"],
        ["BackSpace", ""],
        ["y", "y"],
        ["BackSpace", ""],
        ["Up", "dir"],
        ["Down", ""],
      ];
      // Everything drawn from a key until the next: the frame that shows
      // its echo (the one that touches the input row), and any that follow.
      for (const [key, holds] of keys) {
        damage.rects = [];
        await session.x("xdotool", "key", key);
        await waitFor(() => damage.rects.some(touchesInputRow), { what: `the window redrawn after ${key}` });
        await sleep(FOLLOWING_FRAMES_MS);
        const beyond = damage.rects.filter(aboveInputRow);
        assert.deepEqual(beyond, [], `${key} (the field then holds ${JSON.stringify(holds)}) redrew above the input line: ${describeRects(damage.rects)}`);
      }
    } finally {
      damage.stop();
    }
    await session.shutDown(game);
  });

  test("printing redraws the output's lines, and on a full console the output only as wide as its lines", async () => {
    const game = await session.startGame();
    const damage = await watchDamage(game.window);
    try {
      let before = game.output.length;
      await submit(damage, "help");
      await game.waitForAnswer(before + 1);
      await sleep(FOLLOWING_FRAMES_MS);
      const screenArea = width * height;
      const large = damage.rects.filter((rect) => rect.width * rect.height > screenArea / 4);
      assert.deepEqual(large, [], `printing on an empty screen redrew ${describeRects(large)}`);

      // Enough answers to fill the screen: each further line scrolls the output.
      for (let i = 0; i < 8; i++) await session.command(game, "help");
      before = game.output.length;
      await submit(damage, "help");
      const scrolls = () => damage.rects.filter((rect) => rect.height > height / 2);
      // The echo with the first line, then one frame a line: four scrolls.
      await waitFor(() => scrolls().length >= 4, { what: "four scrolls of the output", seen: () => describeRects(damage.rects) });
      await game.waitForAnswer(before + 1);
      await sleep(FOLLOWING_FRAMES_MS);
      // The input row is as wide as the window; anything that wide above it is not the output's lines.
      const wide = damage.rects.filter((rect) => rect.width > width / 2 && aboveInputRow(rect));
      assert.deepEqual(wide, [], `a scroll redrew more than the output's lines: ${describeRects(wide)}`);
    } finally {
      damage.stop();
    }
    await session.shutDown(game);
  });
});
