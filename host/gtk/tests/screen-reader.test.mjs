// The game played by ear, with this machine's Orca running as a blind player
// runs it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { DesktopSession, waitFor } from "./desktop-session.mjs";
import { PLAY, bannerAt, assertNoEchoNorPictureCells, findAnswers, keepSpeechServerOut, utterances } from "./orca.mjs";

const run = promisify(execFile);
const READER = new URL("./read_accessibility.py", import.meta.url).pathname;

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
    const debugFile = join(home, "orca.debug");
    const env = { ...session.env, HOME: home };
    delete env.NO_AT_BRIDGE;
    const orca = spawn("orca", ["--replace", `--debug-file=${debugFile}`], { env, stdio: "ignore" });
    const orcaEnded = new Promise((resolve) => orca.on("exit", resolve));
    try {
      await waitFor(
        async () => {
          const { stdout } = await run("/usr/bin/python3", [READER, "HollowgateDOS"], { env: session.env, timeout: 30000 });
          return JSON.parse(stdout).applications.includes("orca");
        },
        { what: "Orca on the accessibility bus", timeout: 30000 },
      );
      const game = await session.startGame({ NO_AT_BRIDGE: undefined });
      for (const { typed } of PLAY.slice(0, -1)) await session.command(game, typed);
      await session.type("shutdown");
      assert.equal((await game.end()).code, 0, game.describe());
    } finally {
      // Orca writes the rest of its debug file on its way out.
      orca.kill("SIGINT");
      await Promise.race([orcaEnded, new Promise((resolve) => setTimeout(resolve, 10000))]);
      orca.kill("SIGKILL");
    }

    const said = utterances(debugFile);
    const heard = JSON.stringify(said);
    const banner = bannerAt(said);
    assert.ok(banner >= 0, `the banner: ${heard}`);
    const { missing } = findAnswers(said, PLAY, banner);
    assert.equal(missing, undefined, `${missing}: ${heard}`);
    assertNoEchoNorPictureCells(said);
  });
});
