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
import { DesktopSession, SCREEN, waitFor } from "./desktop-session.mjs";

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
  const watcher = { rects: [], stop: () => report.kill() };
  const lines = createInterface({ input: report.stdout });
  await new Promise((resolve, reject) => {
    report.once("exit", (code) => reject(new Error(`damage_report ended with ${code}`)));
    lines.on("line", (line) => {
      if (line === "watching") return resolve();
      const [x, y, w, h] = line.split(" ").map(Number);
      watcher.rects.push({ x, y, width: w, height: h });
    });
  });
  return watcher;
}

const touchesInputRow = (rect) => rect.y + rect.height > INPUT_ROW_TOP;
const describeRects = (rects) => rects.map((r) => `${r.width}×${r.height} at ${r.x},${r.y}`).join("; ");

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
      for (const [key, holds] of keys) {
        damage.rects = [];
        await session.x("xdotool", "key", key);
        // The frame that shows the key's echo is the one that touches the input row.
        await waitFor(() => damage.rects.some(touchesInputRow), { what: `the window redrawn after ${key}` });
        const beyond = damage.rects.filter((rect) => rect.y < INPUT_ROW_TOP);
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
      await session.command(game, "help");
      const screenArea = width * height;
      const large = damage.rects.filter((rect) => rect.width * rect.height > screenArea / 4);
      assert.deepEqual(large, [], `printing on an empty screen redrew ${describeRects(large)}`);

      // Enough answers to fill the screen: each further line scrolls the output.
      for (let i = 0; i < 8; i++) await session.command(game, "help");
      damage.rects = [];
      await session.type("help");
      const scrolls = () => damage.rects.filter((rect) => rect.height > height / 2);
      // The echo with the first line, then one frame a line: four scrolls.
      await waitFor(() => scrolls().length >= 4, { what: "four scrolls of the output", seen: () => describeRects(damage.rects) });
      const wide = damage.rects.filter((rect) => rect.width > width / 2 && !touchesInputRow(rect));
      assert.deepEqual(wide, [], `a scroll redrew more than the output's lines: ${describeRects(wide)}`);
    } finally {
      damage.stop();
    }
    await session.shutDown(game);
  });
});
