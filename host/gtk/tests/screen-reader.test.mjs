// The game played by ear, with this machine's Orca running as a blind player
// runs it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { DesktopSession } from "./desktop-session.mjs";
import { PLAY, assertEveryAnswerTold, keepSpeechServerOut, playWithOrca } from "./orca.mjs";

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

  test("says the banner and every answer as the player types, a picture by its description, a new prompt after its answer, never the echo nor a picture's characters", async () => {
    const env = { ...session.env, HOME: home };
    delete env.NO_AT_BRIDGE;
    const said = await playWithOrca({ command: ["orca"], env, debugFile: join(home, "orca.debug") }, async () => {
      const game = await session.startGame({ NO_AT_BRIDGE: undefined });
      // A listener types on once the answer is told, which is 150 ms after
      // its last line (what is typed sooner is told with it, as one answer).
      for (const { typed } of PLAY.slice(0, -1)) {
        await session.command(game, typed);
        await new Promise((resolve) => setTimeout(resolve, 500));
      }
      await session.type("shutdown");
      assert.equal((await game.end()).code, 0, game.describe());
    });
    assertEveryAnswerTold(said);
  });
});
