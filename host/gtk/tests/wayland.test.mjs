// The real program on a Wayland compositor (weston, headless), as GNOME and
// KDE run it by default: it fills the output, plays, keeps its record, hands
// a second launch over, and ends with 101 and one line when the compositor goes.
import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { DesktopSession, GAME_THEME, SCREEN } from "../../../testing/desktop-session.mjs";
import { waitFor } from "../../../testing/waiting.mjs";

let session;
beforeEach(async () => (session = await DesktopSession.startWayland()));
afterEach(() => session.stop());

describe("the game on Wayland", () => {
  test("fills the output, plays, and keeps a download after a restart", async () => {
    const game = await session.startGame();
    assert.deepEqual(game.windowStyle, GAME_THEME);
    await waitFor(() => game.viewport?.[0] === SCREEN.width && game.viewport?.[1] === SCREEN.height, {
      what: `a ${SCREEN.width} × ${SCREEN.height} page`,
      seen: () => `the page is ${game.viewport}; ${game.describe()}`,
    });
    assert.equal(await session.hasDecoder(game), false);
    await session.command(game, "browser");
    await session.command(game, "brw.duredud.nook");
    assert.ok((await session.command(game, "download decoder")).includes("Download completed successfully."));
    for (const line of ["exit", "exit"]) await session.command(game, line);
    await session.shutDown(game);

    const again = await session.startGame();
    assert.ok(await session.hasDecoder(again), again.describe());
    await session.shutDown(again);
  });

  test("a second launch is handed over with its activation token and ends with 0", async () => {
    const game = await session.startGame();
    const second = session.launch({ XDG_ACTIVATION_TOKEN: "token-from-the-launcher" });
    assert.equal((await second.end()).code, 0, second.describe());
    assert.deepEqual(second.output, [], "the second launch opens no page");
    await waitFor(() => game.presented.length === 1, { what: "the window presented", seen: () => game.describe() });
    assert.deepEqual(game.presented, ["token-from-the-launcher"]);
    assert.ok(game.running);
    await session.shutDown(game);
  });

  test("a compositor that goes away ends the program with 101 and one line", async () => {
    const game = await session.startGame();
    session.compositor.kill("SIGKILL");
    const { code, signal } = await game.end();
    assert.deepEqual({ code, signal }, { code: 101, signal: null }, game.describe());
    // The web process, a client of the compositor too, may add GTK's own message.
    assert.deepEqual(game.warnings, ["hollowgatedos: lost the connection to the display"]);
    assert.equal(game.dialog, null, "no display is left to show a dialog on");
  });
});
