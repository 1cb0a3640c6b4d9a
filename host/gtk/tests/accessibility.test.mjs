// The real program as a screen reader meets it, through the desktop's
// accessibility bus (AT-SPI): the application's name, the output a log that
// is not live (each answer is told whole instead, through the channel the
// reader hears), the entry named by the prompt, the page's one landmark and
// heading, each picture as one image, the entry's focus told before its
// caret, also to a reader that came later, and a key after a read-back.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { promisify } from "node:util";
import { DesktopSession } from "../../../testing/desktop-session.mjs";
import { eachLine, waitFor } from "../../../testing/waiting.mjs";

const run = promisify(execFile);
const READER = new URL("../../../testing/read_accessibility.py", import.meta.url).pathname;
const LISTENER = new URL("./listen_announcements.py", import.meta.url).pathname;
const CARET_PLACER = new URL("./put_reader_caret.py", import.meta.url).pathname;

describe("the game through the accessibility bus", () => {
  let session;
  before(async () => (session = await DesktopSession.start()));
  after(() => session?.stop());

  /** What a screen reader reads now: the applications and the game's log, entries, headings, landmarks and images. */
  async function readOut() {
    const { stdout } = await run("/usr/bin/python3", [READER, "HollowgateDOS"], { env: session.env, timeout: 30000 });
    return JSON.parse(stdout);
  }

  /**
   * Starts listening for what the game tells screen readers, as a reader
   * that also listens for announcements where `announcements` is set:
   * { listener, told (the window's names), announced (the announcements),
   * entry (its entry's events in order: "focused", "unfocused", "caret"),
   * awaitTold(what, check), awaitAnnounced(what, check) }.
   */
  async function listenForAnnouncements({ announcements = false } = {}) {
    const args = [LISTENER, "HollowgateDOS", ...(announcements ? ["--announcements"] : [])];
    const listener = spawn("/usr/bin/python3", args, { env: session.env, stdio: ["ignore", "pipe", "inherit"] });
    const told = [];
    const announced = [];
    const entry = [];
    let listening = false;
    eachLine(listener.stdout, (line) => {
      const heard = JSON.parse(line);
      if (heard === null) listening = true;
      else if (typeof heard === "string") told.push(heard);
      else if ("announcement" in heard) announced.push(heard.announcement);
      else entry.push(heard.entry);
    });
    const awaiting = (list) => (what, check) => waitFor(() => list.some(check), { what, seen: () => JSON.stringify(list) });
    await waitFor(() => listening, { what: "the listener" });
    return { listener, told, announced, entry, awaitTold: awaiting(told), awaitAnnounced: awaiting(announced) };
  }

  test("names the application, keeps the output a log that is not live, names the entry by the prompt, finds the page's landmark and heading, and reads a picture as one image", async () => {
    // The accessibility bridge is on, as on a desktop with a screen reader.
    const game = await session.startGame({ NO_AT_BRIDGE: undefined });
    let seen = await waitFor(async () => {
      const read = await readOut();
      return read.game?.entries.length ? read : null;
    }, { what: "the game on the accessibility bus", seen: async () => JSON.stringify(await readOut()) });
    assert.ok(seen.applications.includes("HollowgateDOS"), JSON.stringify(seen.applications));
    assert.ok(!seen.applications.includes("var.evuvovezezuvu.zuz"), JSON.stringify(seen.applications));
    assert.deepEqual(seen.game.logs, ["off"]);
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

  // Orca 45.2 and later listen for announcements; Orca 43 hears a change of
  // the active window's name instead.
  const READERS = [
    { reader: "a reader that listens for announcements", announcements: true, channel: "announced" },
    { reader: "a reader that does not", announcements: false, channel: "told" },
  ];
  for (const { reader, announcements, channel } of READERS) {
    test(`tells ${reader} each answer, a picture by its description and a new prompt, through the channel it hears; the window is called by its title whenever a reader asks from elsewhere`, async () => {
      const heard = await listenForAnnouncements({ announcements });
      const { listener, told } = heard;
      const awaitHeard = announcements ? heard.awaitAnnounced : heard.awaitTold;
      const said = heard[channel];
      try {
        const game = await session.startGame({ NO_AT_BRIDGE: undefined });
        await awaitHeard("the banner", (text) => text === "HollowgateDOS\nType 'help' to get assistance.");

        await session.command(game, "help");
        await awaitHeard("help's answer", (text) => /^cd <folder name>$/m.test(text) && /^shutdown$/m.test(text));
        await session.command(game, "browser");
        await awaitHeard("the sites, then the new prompt", (text) => text.startsWith("Recommend Websites\n") && text.endsWith("\nweb://"));
        await session.command(game, "brw.deepwhale.nook");
        await awaitHeard("the whale by its description", (text) => text.startsWith("picture of a whale"));
        await awaitHeard("the whale's name", (text) => text.includes("it's name is emma"));
        assert.ok(!said.some((text) => /[\uFF00-\uFFEF]/.test(text)), "no full-width cell is told");
        assert.ok(!said.some((text) => /C:\\>help|web:\/\/brw/.test(text)), "no echo is told");
        assert.equal((await session.windows()).length, 1, "the window keeps its title");

        if (announcements) {
          assert.deepEqual(told.filter((name) => name !== "hollowgatedos"), [], "the window keeps its name");
        } else {
          // Renamed back while the window is in the background, where no reader says it.
          await session.withAnotherWindowInFront(() => heard.awaitTold("the window's own name again", (name) => name === "hollowgatedos"));
        }
        assert.deepEqual((await readOut()).game.windows, ["hollowgatedos"]);

        for (const line of ["exit", "shutdown"]) await session.type(line);
        assert.equal((await game.end()).code, 0, game.describe());
        await awaitHeard("the farewell", (text) => text.startsWith("Shutting down..."));
      } finally {
        listener.kill();
      }
    });
  }

  // A reader that first meets the line through a caret move reads the page
  // instead of the line (Orca 48: browse mode, where letters are its own
  // keys). The line took the focus before any reader listened; it is told
  // again at load, or at the first key where the reader came later, and
  // whenever the window comes back.
  test("tells screen readers that the line has the focus before they meet its caret: at start and when the window comes back", async () => {
    const { listener, entry } = await listenForAnnouncements();
    const focusFirst = (events) => events.indexOf("focused") >= 0 && events.indexOf("focused") < events.indexOf("caret");
    try {
      const game = await session.startGame({ NO_AT_BRIDGE: undefined });
      await session.command(game, "help");
      assert.ok(focusFirst(entry), JSON.stringify(entry));

      let away;
      await session.withAnotherWindowInFront(() => (away = entry.length));
      await session.command(game, "dir");
      assert.ok(focusFirst(entry.slice(away)), JSON.stringify(entry.slice(away)));

      await session.shutDown(game);
    } finally {
      listener.kill();
    }
  });

  // A reader that starts while the game runs missed the line's focus at
  // start. Without WebKit's sandbox (where user namespaces are refused, as
  // on Ubuntu 24.04; root here turns it off as the engine's own variable
  // does) the page's events reach it; with the sandbox the engine's web
  // process never hears of a reader that came later, and the host tells it
  // the view's focus instead (Orca 43 started later, screen-reader.test.mjs).
  test("tells a reader that begins to listen while the game runs where the focus is, once it has settled, and leaves the window called by its name", async () => {
    const game = session.launch({ NO_AT_BRIDGE: undefined, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" });
    await session.waitUntilInputReady(game);
    await session.command(game, "help");
    // Told (as the window's name: nobody listened) a second after the load.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const { listener, entry, told } = await listenForAnnouncements();
    try {
      await waitFor(() => entry.includes("focused"), { what: "the line's focus told to the reader that came", seen: () => JSON.stringify(entry) });
      assert.deepEqual((await readOut()).game.windows, ["hollowgatedos"]);
      assert.ok(told.every((name) => name === "hollowgatedos"), JSON.stringify(told));
      await session.shutDown(game);
    } finally {
      listener.kill();
    }
  });

  // Orca 48 and 51 read the output back in browse mode by putting the
  // page's caret on each line; the field keeps the focus meanwhile.
  test("after an answer was read back line by line, the next command reaches the line and is answered", async () => {
    const game = await session.startGame({ NO_AT_BRIDGE: undefined });
    await session.command(game, "dir");
    for (const line of ["io.SYS", "config.SYS"]) {
      const { stdout } = await run("/usr/bin/python3", [CARET_PLACER, "HollowgateDOS", line], { env: session.env, timeout: 30000 });
      assert.equal(JSON.parse(stdout), true, `the reader's caret on ${line}`);
    }
    const before = game.output.length;
    await session.type("xyz");
    await waitFor(() => game.output.slice(before).includes("Unknown command. Type 'help' to get assistance."), { what: "the answer to xyz", seen: () => JSON.stringify(game.output.slice(before)) });
    assert.ok(game.output.slice(before).includes("C:\\>xyz"), JSON.stringify(game.output.slice(before)));
    await session.shutDown(game);
  });

  test("a page from elsewhere, let past the navigation guard, tells screen readers nothing", async () => {
    const { listener, told } = await listenForAnnouncements();
    try {
      const game = session.launch({ NO_AT_BRIDGE: undefined, HOLLOWGATE_PROBE_FOREIGN_PAGE: "1" });
      const answer = await waitFor(() => game.foreignBridge, { what: "the bridge's answer to a page from elsewhere", seen: () => game.describe() });
      assert.equal(answer, "refused: host commands are not available to this page");
      // The announcement was sent before the command the host has answered.
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.ok(!told.includes("elsewhere speaks"), JSON.stringify(told));
      await session.x("wmctrl", "-c", "hollowgatedos");
      assert.equal((await game.end()).code, 0, game.describe());
    } finally {
      listener.kill();
    }
  });
});
