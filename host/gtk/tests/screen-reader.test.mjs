// The game played by ear, with this machine's Orca running as a blind player
// runs it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { DesktopSession } from "../../../testing/desktop-session.mjs";
import { AWAY_AFTER, FLAT_REVIEW, PLAY, assertEveryAnswerTold, assertFirstCommandTold, keepSpeechServerOut, listeningTime, playFirstCommand, playWithOrca } from "../../../testing/orca.mjs";

describe("the game played with Orca", () => {
  let session;
  let home;
  before(async () => {
    session = await DesktopSession.start();
    home = mkdtempSync(join(tmpdir(), "hollowgate-orca-"));
    keepSpeechServerOut(home);
  });
  after(async () => {
    await session?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  // Orca 43 hears no announcement: the answer is the window's name while
  // the window is in front, its title again once another window is.
  test("says the banner and every answer of a whole game as the player types, a picture by its description, a new prompt after its answer, the last answer again in flat review, the window by its name on its return, never the echo nor a picture's characters", async () => {
    const env = { ...session.env, HOME: home };
    delete env.NO_AT_BRIDGE;
    const said = await playWithOrca({ command: ["orca"], env, debugFile: join(home, "orca.debug") }, async () => {
      const game = await session.startGame({ NO_AT_BRIDGE: undefined });
      // What is typed before an answer is told is told with it, as one: the
      // player hears the banner out first.
      await new Promise((resolve) => setTimeout(resolve, listeningTime({ restarts: true })));
      for (const line of PLAY.slice(0, -1)) {
        const before = game.output.length;
        await session.command(game, line.typed);
        if (line.restarts) await game.waitForConsole(before);
        await new Promise((resolve) => setTimeout(resolve, listeningTime(line)));
        if (line === PLAY.find(({ typed }) => typed === FLAT_REVIEW.after)) {
          for (const key of FLAT_REVIEW.keys) {
            await session.x("xdotool", "key", key);
            await new Promise((resolve) => setTimeout(resolve, 1000));
          }
        }
        if (line.typed === AWAY_AFTER) await session.withAnotherWindowInFront(() => new Promise((resolve) => setTimeout(resolve, 1000)));
      }
      await session.type("shutdown");
      assert.equal((await game.end()).code, 0, game.describe());
    });
    assertEveryAnswerTold(said, { readBack: FLAT_REVIEW });
  });

  // The engine's sandboxed web process tells a reader that starts after it
  // nothing: Orca 43 took the page's root for the focus and the first
  // command's letters for its own navigation keys.
  test("started while the game runs, passes the first command's every key to the game and says its answer", async () => {
    const env = { ...session.env, HOME: home };
    delete env.NO_AT_BRIDGE;
    const game = await session.startGame({ NO_AT_BRIDGE: undefined });
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const said = await playWithOrca({ command: ["orca"], env, debugFile: join(home, "orca-later.debug") }, async () => {
      await playFirstCommand(session);
      assert.equal((await game.end()).code, 0, game.describe());
    });
    assertFirstCommandTold(said);
  });
});
