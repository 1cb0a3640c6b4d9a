// The real program as a screen reader meets it, through the desktop's
// accessibility bus (AT-SPI): the application's name, a log that announces
// politely, the entry named by the prompt, the page's one landmark and heading,
// and each picture as one image.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { DesktopSession, waitFor } from "./desktop-session.mjs";

const run = promisify(execFile);
const READER = new URL("./read_accessibility.py", import.meta.url).pathname;

describe("the game through the accessibility bus", () => {
  let session;
  before(async () => (session = await DesktopSession.start()));
  after(() => session?.stop());

  /** What a screen reader reads now: the applications and the game's log, entries, headings, landmarks and images. */
  async function readOut() {
    const { stdout } = await run("/usr/bin/python3", [READER, "HollowgateDOS"], { env: session.env, timeout: 30000 });
    return JSON.parse(stdout);
  }

  test("names the application, announces the log politely, names the entry by the prompt, finds the page's landmark and heading, and reads a picture as one image", async () => {
    // The accessibility bridge is on, as on a desktop with a screen reader.
    const game = await session.startGame({ NO_AT_BRIDGE: undefined });
    let seen = await waitFor(async () => {
      const read = await readOut();
      return read.game?.entries.length ? read : null;
    }, { what: "the game on the accessibility bus", seen: async () => JSON.stringify(await readOut()) });
    assert.ok(seen.applications.includes("HollowgateDOS"), JSON.stringify(seen.applications));
    assert.ok(!seen.applications.includes("var.evuvovezezuvu.zuz"), JSON.stringify(seen.applications));
    assert.deepEqual(seen.game.logs, ["polite"]);
    assert.deepEqual(seen.game.entries, ["C:\\>"]);
    assert.deepEqual(seen.game.landmarks, ["main"]);
    assert.deepEqual(seen.game.headings, [[1, "HollowgateDOS"]]);

    await session.command(game, "browser");
    await session.command(game, "brw.deepwhale.nook");
    seen = await waitFor(async () => {
      const read = await readOut();
      return read.game.entries[0] === "web://" && read.game.images.length ? read : null;
    }, { what: "the prompt web:// and the whale", seen: async () => JSON.stringify(await readOut()) });
    assert.deepEqual(seen.game.images, ["picture of a whale"]);
    assert.equal(seen.game.fullWidthTexts, 0, "no full-width cell is read out");

    for (const line of ["exit", "shutdown"]) await session.type(line);
    assert.equal((await game.end()).code, 0, game.describe());
  });
});
