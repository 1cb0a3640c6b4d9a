// The game played by ear, with Orca (the desktop's screen reader) running as
// a blind player runs it. What Orca says is read from its own debug file,
// which records every utterance also where no synthesizer runs: its speech
// server is kept out (it hangs without a sound device), through a module of
// that name in Orca's preferences folder, which Orca searches first.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { DesktopSession, waitFor } from "./desktop-session.mjs";

const run = promisify(execFile);
const READER = new URL("./read_accessibility.py", import.meta.url).pathname;

// Each line typed, and what Orca must say of its answer, in this order.
const PLAY = [
  { typed: "help", said: ["cd <folder name>", "dir", "reboot", "shutdown"] },
  { typed: "dir", said: ["\\DOS", "browser.EXE", "config.SYS"] },
  { typed: "xyz", said: ["Unknown command. Type 'help' to get assistance."] },
  { typed: "xyz", said: ["Unknown command. Type 'help' to get assistance."] },
  { typed: "browser", said: ["Recommend Websites", "brw.deepwhale.nook", "web://"] },
  { typed: "brw.deepwhale.nook", said: ["picture of a whale", "it's name is emma"] },
  { typed: "brw.viraruzavi.nook", said: ["picture of the viraruzavi's face", "execute:"] },
  { typed: "exit", said: ["web://"] },
  { typed: "exit", said: ["C:\\>"] },
  { typed: "shutdown", said: ["Shutting down..."] },
];

/** Orca's utterances in its debug file, in order, each line of one as a line. */
function utterances(debugFile) {
  const text = readFileSync(debugFile, "utf8");
  return [...text.matchAll(/SPEECH OUTPUT: '([\s\S]*?)' ?\{'established'/g)].map((match) => match[1].replace(/\n\s+/g, "\n"));
}

describe("the game played with Orca", () => {
  let session;
  let home;
  before(async () => {
    session = await DesktopSession.start();
    home = mkdtempSync(join(tmpdir(), "hollowgate-orca-"));
    const speechServer = join(home, ".local/share/orca/speechd");
    mkdirSync(speechServer, { recursive: true });
    writeFileSync(join(speechServer, "__init__.py"), "raise ImportError('no speech server in the tests')\n");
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
    let at = said.findIndex((utterance) => utterance === "HollowgateDOS\nType 'help' to get assistance.");
    assert.ok(at >= 0, `the banner: ${heard}`);
    // Each answer is told after the one before; its words in order, in one
    // utterance or in several.
    for (const { typed, said: words } of PLAY) {
      words.forEach((word, n) => {
        const next = said.findIndex((utterance, index) => (n === 0 ? index > at : index >= at) && utterance.includes(word));
        assert.ok(next >= 0, `after ${JSON.stringify(typed)}, ${JSON.stringify(word)}: ${heard}`);
        at = next;
      });
    }
    assert.ok(!said.some((utterance) => /[\uFF00-\uFFEF]/.test(utterance)), `no full-width cell: ${heard}`);
    assert.ok(!said.some((utterance) => /C:\\>help|web:\/\/brw/.test(utterance)), `no echo: ${heard}`);
  });
});
