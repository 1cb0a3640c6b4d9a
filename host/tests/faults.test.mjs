// The program under faults: abrupt exits, crowds of launches, a killed copy,
// storage that cannot be written or is damaged, a close while printing.
import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { DesktopSession, waitFor } from "./desktop-session.mjs";

const BANNER_LINES = 2;
// Tall enough that a visit to the shop and a dir listing fit without scrolling.
const TALL_SCREEN = { width: 1280, height: 1400 };
const DIR_WITH_DECODER = 1 + 5;
const DIR_WITHOUT_DECODER = 1 + 4;

let session;
beforeEach(async () => (session = await DesktopSession.start(TALL_SCREEN)));
afterEach(() => session.stop());

async function startGame(envChanges) {
  const game = session.launch(envChanges);
  game.window = await session.window();
  await session.waitForLines(BANNER_LINES);
  return game;
}

// The download shows in dir within the session, and the console shuts down.
async function downloadThenShutDown(game) {
  for (const line of ["browser", "brw.duredud.nook", "download decoder", "exit", "exit"]) await session.type(line);
  const before = await session.settledLines();
  await session.type("dir");
  await session.waitForLines(before + DIR_WITH_DECODER);
  await session.type("shutdown");
  assert.equal((await game.exited).code, 0);
}

async function closeWindow() {
  await session.x("wmctrl", "-c", "hollowgatedos");
}

describe("faults", () => {
  test("20 downloads each followed at once by shutdown or a close request survive the restart", async (t) => {
    let survived = 0;
    for (let cycle = 0; cycle < 20; cycle++) {
      const byClose = cycle % 2 === 1;
      session.freshProfile();
      const first = await startGame();
      for (const line of ["browser", "brw.duredud.nook", "download decoder"]) await session.type(line);
      if (byClose) {
        await closeWindow();
      } else {
        for (const line of ["exit", "exit", "shutdown"]) await session.type(line);
      }
      assert.equal((await first.exited).code, 0);

      const second = await startGame();
      await session.type("dir");
      const lines = await session.settledLines();
      if (lines === BANNER_LINES + DIR_WITH_DECODER) survived += 1;
      await closeWindow();
      await second.exited;
    }
    t.diagnostic(`cycles whose record survived: ${survived} of 20`);
    assert.equal(survived, 20);
  });

  test("10 launches at the same moment give one window; the other nine exit 0", async (t) => {
    const launches = Array.from({ length: 10 }, () => session.launch());
    const exited = [];
    for (const launch of launches) launch.exited.then((result) => exited.push(result));
    await waitFor(() => exited.length === 9, { timeout: 30000, what: "nine launches to end" });
    await session.window();
    await sleep(1000);
    const windows = await session.windows();
    t.diagnostic(`windows: ${windows.length}; exit statuses: ${exited.map((e) => e.code).join(",")}`);
    assert.equal(windows.length, 1);
    assert.deepEqual(exited.map((e) => e.code), Array(9).fill(0));
    await session.waitForLines(BANNER_LINES);
  });

  test("after kill -9 of the running copy the next launch becomes the running copy", async () => {
    const first = await startGame();
    first.kill("SIGKILL");
    await first.exited;
    await waitFor(async () => (await session.windows()).length === 0, { what: "the killed window to go" });
    const next = await startGame();
    await session.type("help");
    await session.waitForLines(BANNER_LINES + 5);
    const forwarded = session.launch();
    assert.equal((await forwarded.exited).code, 0, "later launches are forwarded to it");
    assert.equal(next.exitCode, null);
  });

  test("a data folder that cannot be created still gives a console that plays", async () => {
    const profile = session.freshProfile();
    mkdirSync(profile, { recursive: true });
    const blocked = join(profile, "not-a-folder");
    writeFileSync(blocked, "");
    const game = await startGame({ XDG_DATA_HOME: blocked, XDG_CACHE_HOME: blocked });
    await downloadThenShutDown(game);
  });

  test("a damaged storage file still gives a console that plays", async () => {
    mkdirSync(session.storageFolder, { recursive: true });
    for (const name of ["hollowgatedos_app_0.localstorage", "hollowgatedos_app_0.localstorage-wal"]) {
      writeFileSync(join(session.storageFolder, name), "this is not a database ".repeat(100));
    }
    const game = await startGame();
    await session.type("dir");
    await session.waitForLines(BANNER_LINES + DIR_WITHOUT_DECODER);
    await downloadThenShutDown(game);
  });

  test("a close request while text is still printing ends the program at once", async (t) => {
    const game = await startGame();
    await session.type("browser");
    await session.type("brw.deepwhale.nook");
    const asked = Date.now();
    await closeWindow();
    const { code } = await game.exited;
    const took = Date.now() - asked;
    t.diagnostic(`exit ${code} ${took} ms after the close request`);
    assert.equal(code, 0);
    assert.ok(took < 1000, `took ${took} ms`);
  });
});
