// The program under faults: abrupt exits, crowds of launches, a killed or hung
// copy, a dead web process, a lost bus or display, damaged storage, a close
// while printing. HOLLOWGATE_SOAK=1 runs the long version of the soak.
import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { DesktopSession, WAYS_OUT } from "../../../testing/desktop-session.mjs";
import { BANNER } from "../../../testing/game.mjs";
import { waitFor } from "../../../testing/waiting.mjs";

const SOAK_CYCLES = process.env.HOLLOWGATE_SOAK ? 20 : 4;

let session;
beforeEach(async () => (session = await DesktopSession.start()));
afterEach(() => session.stop());

function webProcess(game) {
  return game.helpers().find((helper) => helper.name === "WebKitWebProces");
}

describe("faults", () => {
  test(`${SOAK_CYCLES} downloads each followed at once by one way out in turn survive the restart`, async (t) => {
    let survived = 0;
    for (let cycle = 0; cycle < SOAK_CYCLES; cycle++) {
      session.freshProfile();
      await session.downloadThenEnd(await session.startGame(), WAYS_OUT[cycle % WAYS_OUT.length]);
      const second = await session.startGame();
      if (await session.hasDecoder(second)) survived += 1;
      await session.shutDown(second);
    }
    t.diagnostic(`cycles whose record survived: ${survived} of ${SOAK_CYCLES}`);
    assert.equal(survived, SOAK_CYCLES);
  });

  test("10 launches at the same moment give one window; the other nine exit 0", async (t) => {
    const launches = Array.from({ length: 10 }, () => session.launch());
    const exited = [];
    for (const launch of launches) launch.exited.then((result) => exited.push(result));
    await waitFor(() => exited.length === 9, {
      timeout: 30000,
      what: "nine launches to end",
      seen: () => `${exited.length} ended: ${JSON.stringify(exited)}`,
    });
    await waitFor(async () => (await session.windows()).length > 0, { what: "a window" });
    await sleep(1000);
    const windows = await session.windows();
    t.diagnostic(`windows: ${windows.length}; exit statuses: ${exited.map((e) => e.code).join(",")}`);
    assert.equal(windows.length, 1);
    assert.deepEqual(exited.map((e) => e.code), Array(9).fill(0), JSON.stringify(exited));
    const running = launches.find((launch) => launch.running);
    await running.waitForText(BANNER);
  });

  test("after kill -9 of the running copy the next launch becomes the running copy", async () => {
    const first = await session.startGame();
    first.child.kill("SIGKILL");
    await first.end();
    await waitFor(async () => (await session.windows()).length === 0, { what: "the killed window to go" });
    const next = await session.startGame();
    assert.ok((await session.command(next, "help")).includes("shutdown"), next.describe());
    const forwarded = session.launch();
    assert.equal((await forwarded.end()).code, 0, "later launches are forwarded to it");
    assert.ok(next.running);
  });

  // Started from the desktop's menu, nobody reads standard error: the line
  // shows in a dialog too. From a terminal, the line alone.
  const HUNG_COPY = "failed to run app: the running copy of hollowgatedos does not answer";
  for (const { from, terminal } of [
    { from: "without a terminal, with the line in a dialog", terminal: false },
    { from: "from a terminal, with the line alone", terminal: true },
  ]) {
    test(`a running copy that does not answer makes a second launch ${from} give up within seconds`, async () => {
      const first = await session.startGame();
      first.child.kill("SIGSTOP");
      try {
        const started = Date.now();
        const second = session.launch({}, { terminal });
        // It gives up when the dialog comes up, or, from a terminal, when it ends.
        const gaveUp = terminal ? second.end() : waitFor(() => second.dialog, { what: "the failure dialog", seen: () => second.describe() });
        await gaveUp;
        const took = Date.now() - started;
        if (!terminal) assert.equal(await session.closeFailureDialog(second), HUNG_COPY);
        const { code, stderr } = await second.end();
        assert.equal(code, 101, second.describe());
        assert.equal(stderr, `${HUNG_COPY}\n`);
        if (terminal) assert.equal(second.dialog, null, "no dialog from a terminal");
        // The running copy has 5 s to answer.
        assert.ok(took >= 5000 && took < 10000, `gave up after ${took} ms`);
      } finally {
        first.child.kill("SIGCONT");
      }
      assert.ok((await session.command(first, "dir")).includes("io.SYS"), first.describe());
    });
  }

  test("a web process that dies is started again once with the record kept; a second death ends with 101", async () => {
    const game = await session.startGame();
    await session.downloadDecoder(game);
    await session.leaveSite(game);
    const before = game.output.length;
    process.kill(webProcess(game).pid, "SIGKILL");
    await game.waitForConsole(before);
    assert.ok(await session.hasDecoder(game), game.describe());

    await waitFor(() => webProcess(game), { what: "the new web process", seen: () => game.describe() });
    process.kill(webProcess(game).pid, "SIGKILL");
    const gaveUp = "hollowgatedos: the game's web view stopped again after a restart; giving up";
    assert.equal(await session.closeFailureDialog(game), gaveUp);
    const { code } = await game.end();
    assert.equal(code, 101, game.describe());
    assert.deepEqual(game.warnings, [gaveUp]);
  });

  // The first load hands the page over in one piece, a reload goes through the
  // page scheme: both must be the same origin, with the same record.
  test("a record written after a reload is there at the next start", async () => {
    const game = await session.startGame();
    const before = game.output.length;
    process.kill(webProcess(game).pid, "SIGKILL");
    await game.waitForConsole(before);
    await session.downloadDecoder(game);
    await session.leaveSite(game);
    await session.shutDown(game);
    const next = await session.startGame();
    assert.ok(await session.hasDecoder(next), next.describe());
  });

  test("the game plays on when the session bus goes away", async () => {
    const game = await session.startGame();
    session.bus.kill("SIGKILL");
    await sleep(1000);
    assert.ok(game.running, game.describe());
    assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
    await session.shutDown(game);
  });

  test("a display that goes away ends the program with 101 and one line", async () => {
    const game = await session.startGame();
    session.xvfb.kill("SIGKILL");
    const { code, signal } = await game.end();
    assert.deepEqual({ code, signal }, { code: 101, signal: null }, game.describe());
    assert.deepEqual(game.warnings, ["hollowgatedos: lost the connection to the display"]);
    assert.equal(game.dialog, null, "no display is left to show a dialog on");
  });

  test("a damaged storage file still gives a console that plays, and the record saved then is there at the next start", async () => {
    mkdirSync(session.storageFolder, { recursive: true });
    for (const name of ["hollowgatedos_app_0.localstorage", "hollowgatedos_app_0.localstorage-wal"]) {
      writeFileSync(join(session.storageFolder, name), "this is not a database ".repeat(100));
    }
    const game = await session.startGame();
    assert.equal(await session.hasDecoder(game), false);
    await session.downloadDecoder(game);
    await session.leaveSite(game);
    assert.ok(await session.hasDecoder(game), game.describe());
    await session.shutDown(game);
    const next = await session.startGame();
    assert.ok(await session.hasDecoder(next), next.describe());
    await session.shutDown(next);
  });

  test("a close request while text is still printing ends the program at once", async (t) => {
    const game = await session.startGame();
    await session.command(game, "browser");
    await session.type("brw.deepwhale.nook");
    await game.waitForOutput(game.output.length + 3);
    const asked = Date.now();
    await session.x("wmctrl", "-c", "hollowgatedos");
    const { code } = await game.end();
    const took = Date.now() - asked;
    t.diagnostic(`exit ${code} ${took} ms after the close request`);
    assert.equal(code, 0);
    assert.ok(took < 1000, `took ${took} ms`);
  });
});
