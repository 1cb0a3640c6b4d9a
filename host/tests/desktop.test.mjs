import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { DesktopSession, SCREEN, waitFor } from "./desktop-session.mjs";
import { spawn } from "node:child_process";

const BANNER_LINES = 2; // the banner's empty lines take no space
const DIR_LINES = (withDecoder) => 1 + (withDecoder ? 5 : 4); // echo + listing

let session;
beforeEach(async () => (session = await DesktopSession.start()));
afterEach(() => session.stop());

async function startGame() {
  const game = session.launch();
  game.window = await session.window();
  await session.waitForLines(BANNER_LINES);
  return game;
}

const exits = {
  shutdown: () => session.type("shutdown"),
  "close request": () => session.x("wmctrl", "-c", "hollowgatedos"),
};

// Downloads the decoder and ends the program straight away: a close request
// right in the shop, "shutdown" as soon as the shop and browser are left.
async function downloadThenExit(how) {
  for (const line of ["browser", "brw.duredud.nook", "download decoder"]) await session.type(line);
  if (how === "shutdown") for (const line of ["exit", "exit"]) await session.type(line);
  await exits[how]();
}

describe("the game window", () => {
  test("covers the screen without decorations and plays typed commands", async () => {
    const game = await startGame();
    const { stdout: geometry } = await session.x("xwininfo", "-id", game.window);
    assert.match(geometry, /Absolute upper-left X:\s+0\n/);
    assert.match(geometry, /Absolute upper-left Y:\s+0\n/);
    assert.match(geometry, new RegExp(`Width: ${SCREEN.width}\\n`));
    assert.match(geometry, new RegExp(`Height: ${SCREEN.height}\\n`));
    const { stdout: properties } = await session.x("xprop", "-id", game.window, "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_CLASS");
    assert.match(properties, /_NET_WM_STATE_FULLSCREEN/);
    assert.match(properties, /_NET_FRAME_EXTENTS\(CARDINAL\) = 0, 0, 0, 0/);
    assert.match(properties, /WM_CLASS\(STRING\) = "var\.evuvovezezuvu\.zuz"/);

    await session.type("help");
    await session.waitForLines(BANNER_LINES + 5);
    await session.type("dir");
    await session.waitForLines(BANNER_LINES + 5 + DIR_LINES(false));
  });

  for (const [how, exit] of Object.entries(exits)) {
    test(`${how} ends the program with status 0`, async () => {
      const game = await startGame();
      const started = Date.now();
      await exit();
      const { code, signal } = await game.exited;
      assert.deepEqual({ code, signal }, { code: 0, signal: null });
      assert.ok(Date.now() - started < 5000);
      assert.deepEqual(await session.windows(), []);
    });

    test(`a decoder downloaded just before ${how} is still there after a restart`, async () => {
      const first = await startGame();
      await downloadThenExit(how);
      assert.equal((await first.exited).code, 0);

      const second = await startGame();
      await session.type("dir");
      await session.waitForLines(BANNER_LINES + DIR_LINES(true));
      await exits.shutdown();
      assert.equal((await second.exited).code, 0);
    });
  }
});

describe("one running copy", () => {
  test("a second launch exits 0 and brings the running window to the front", async () => {
    const first = await startGame();
    const message = spawn("xmessage", ["-title", "another window", "something else"], { env: session.env, stdio: "ignore" });
    session.children.push(message);
    await waitFor(async () => (await session.activeWindow()) !== first.window, { what: "another window in front" });

    const second = session.launch();
    const { code } = await second.exited;
    assert.equal(code, 0);
    await waitFor(async () => (await session.activeWindow()) === first.window, { what: "the game window in front" });
    assert.equal((await session.windows()).length, 1);
    await session.type("help");
    await session.waitForLines(BANNER_LINES + 5);
    assert.equal(first.exitCode, null, "the first copy keeps running");
  });

  test("without a session bus a launch runs as its own copy", async () => {
    const game = session.launch({ DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" });
    await session.window();
    await session.waitForLines(BANNER_LINES);
    await exits.shutdown();
    assert.equal((await game.exited).code, 0);
  });

  test("without a display the program stops with 101 and one line on standard error", async () => {
    const game = session.launch({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined });
    const { code, stderr } = await game.exited;
    assert.equal(code, 101);
    assert.equal(stderr, "failed to run app: cannot open display\n");
  });
});
