// The built package on Debian 13 (its newer GTK, WebKitGTK, glibc and
// AppArmor 4), in a tree that scripts/test-trees/make-tree.sh makes: installed
// with the tree's apt, played by an ordinary user in a virtual desktop of this
// machine with and without user namespaces, updated to a later version,
// given a record from this machine's older engine, played by ear with its
// Orca 48, purged, and installed before AppArmor. Needs root.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { appendFileSync, chmodSync, existsSync, lstatSync, mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { promisify } from "node:util";
import { SANDBOX_OFF } from "../../testing/desktop-session.mjs";
import { READ_BACK, TITLE, assertEveryAnswerTold, assertFirstCommandTold } from "../../testing/orca.mjs";
import { servePage } from "../../testing/page-in-chromium.mjs";
import { assertPlayedInFocusMode } from "./played-by-ear.mjs";
import { DebianTree, stageBuiltPackage } from "./debian-tree.mjs";

const run = promisify(execFile);
const ENTER = new URL("../../scripts/enter-tree.sh", import.meta.url).pathname;
const TREE = join(process.env.HOLLOWGATE_TREES ?? "/var/cache/hollowgatedos-test", "debian13");
const READY = process.env.HOLLOWGATE_DEBIAN13 !== "0" && existsSync(join(TREE, "usr/bin/apt-get")) && process.getuid() === 0;
const PROFILE = "/etc/apparmor.d/hollowgatedos";
const LOCAL = "/etc/apparmor.d/local/hollowgatedos";
const SHIPPED_PROFILE = "/usr/share/hollowgatedos/apparmor/hollowgatedos";
// The repacked package's version: its own with this after it, which Debian
// sorts after any version without it.
const LATER_SUFFIX = "+later";
const LATER_PROFILE_LINE = "# The profile of a later version.\n";

const tree = new DebianTree(TREE);

/**
 * The same package as a later version: its version raised and a line added
 * to its AppArmor profile, so that the profile placed can be told apart.
 */
async function repackAsLater(deb, folder) {
  const tree = join(folder, "later");
  await run("dpkg-deb", ["--raw-extract", deb, tree]);
  const control = join(tree, "DEBIAN/control");
  const version = readFileSync(control, "utf8").match(/^Version: (.*)$/m)[1];
  const laterVersion = `${version}${LATER_SUFFIX}`;
  await run("dpkg", ["--compare-versions", laterVersion, "gt", version]);
  writeFileSync(control, readFileSync(control, "utf8").replace(/^Version: .*$/m, `Version: ${laterVersion}`));
  appendFileSync(join(tree, SHIPPED_PROFILE), LATER_PROFILE_LINE);
  const { stdout: sum } = await run("md5sum", [join(tree, SHIPPED_PROFILE)]);
  const md5sums = join(tree, "DEBIAN/md5sums");
  writeFileSync(md5sums, readFileSync(md5sums, "utf8").replace(/^\w+(  usr\/share\/hollowgatedos\/apparmor\/hollowgatedos)$/m, `${sum.split(" ")[0]}$1`));
  const later = join(folder, `hollowgatedos_${laterVersion}_amd64.deb`);
  await run("dpkg-deb", ["--root-owner-group", "--build", tree, later]);
  rmSync(tree, { recursive: true });
  chmodSync(later, 0o644);
  return { deb: later, version: laterVersion };
}

describe("the package on Debian 13", { skip: !READY && `no Debian 13 tree at ${TREE} (scripts/test-trees/make-tree.sh trixie makes one, as root)` }, () => {
  let staging;
  let later;
  before(async () => {
    staging = stageBuiltPackage("/tmp/hollowgate-debian13-");
    later = await repackAsLater(staging, dirname(staging));
    await tree.prepare();
  });
  after(() => rmSync(dirname(staging), { recursive: true, force: true }));

  test("installs with apt, cleanly, and puts its AppArmor profile where AppArmor 4 reads it", async () => {
    const { stderr } = await tree.run("apt-get", "install", "-y", "-q", staging);
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    await tree.run("apparmor_parser", "--skip-kernel-load", "--skip-cache", PROFILE);
    const again = await tree.run("apt-get", "install", "-y", "-q", "--reinstall", staging);
    assert.doesNotMatch(again.stderr, /^(W|E): /m, again.stderr);
  });

  const LAUNCHES = [
    { name: "with user namespaces: sandboxed, nothing on standard error", userNamespaces: true, warnings: [] },
    { name: "without user namespaces: without the sandbox, and its line", userNamespaces: false, warnings: [SANDBOX_OFF] },
  ];
  for (const { name, userNamespaces, warnings } of LAUNCHES) {
    test(`plays as an ordinary user ${name}; a restart keeps the record`, async () => {
      await tree.withSession(async (session) => {
        const checkStandardError = (game) => {
          const lines = game.stderr.split("\n").filter(Boolean);
          assert.equal(lines.length, warnings.length, game.describe());
          lines.forEach((line, i) => assert.match(line, warnings[i]));
        };

        const first = await tree.startInstalled(session, userNamespaces);
        assert.equal(first.helpers().some((helper) => helper.name === "bwrap"), userNamespaces, first.helpers().map((h) => h.name).join(", "));
        await tree.play(session, first, "help", 2 + 5);
        await session.type("reboot");
        await session.waitUntilInputReady(first);
        await tree.play(session, first, "dir", 2 + 1 + 4);
        await tree.downloadDecoder(session);
        await tree.shutDown(session, first);
        checkStandardError(first);

        const second = await tree.startInstalled(session, userNamespaces);
        await tree.play(session, second, "dir", 2 + 1 + 5); // decoder.EXE too
        await tree.shutDown(session, second);
        checkStandardError(second);
      });
    });
  }

  // Orca 48 reads a page in browse mode, where letters are its own keys,
  // unless the focus takes it to the line: there it stays in focus mode and
  // passes every key to the game, as a blind player starts it, with no key
  // of Orca's pressed; the player switches to browse mode to read back.
  test("played by ear with its Orca, started before the game as a blind player starts it: in focus mode from the start, every key reaches the game and every answer is said, an answer read back line by line, the window called by its name", async () => {
    const said = await tree.playedByEar({ readBack: READ_BACK });
    assertPlayedInFocusMode(said);
  });

  test("its Orca started while the game runs: the first command's every key reaches the game and its answer is said", async () => {
    assertFirstCommandTold(await tree.firstCommandWithOrcaStartedLater());
  });

  // Windows' web view is Chromium's engine, whose readers hear only the page.
  test("the page in the tree's Chromium, played by ear with its Orca: each answer told once, whole and in order, without the echo", async () => {
    const served = await servePage();
    try {
      const said = await tree.playedByEar({ pace: 3000 }, served.url);
      assertEveryAnswerTold(said, { window: TITLE });
    } finally {
      served.close();
    }
  });

  test("a later version installed over it with apt keeps the player's record and the site's additions, and places its own profile", async () => {
    await tree.withSession(async (session) => {
      const older = await tree.startInstalled(session);
      await tree.downloadDecoder(session);
      await tree.shutDown(session, older);
      writeFileSync(join(TREE, LOCAL), "  # the site's own rule\n");

      const { stderr } = await tree.run("apt-get", "install", "-y", "-q", later.deb);
      assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
      assert.equal(await tree.installedVersion(), later.version);
      const placed = readFileSync(join(TREE, PROFILE), "utf8");
      assert.ok(placed.endsWith(LATER_PROFILE_LINE), placed);
      await tree.run("apparmor_parser", "--skip-kernel-load", "--skip-cache", PROFILE);
      assert.equal(readFileSync(join(TREE, LOCAL), "utf8"), "  # the site's own rule\n");

      const newer = await tree.startInstalled(session);
      await tree.play(session, newer, "dir", 2 + 1 + 5); // decoder.EXE too
      await tree.shutDown(session, newer);
    });
  });

  test("a record saved by the game on this machine's older engine is read by Debian 13's newer one, its folders carried over as a release upgrade leaves them", async () => {
    const engine = ["dpkg-query", "--show", "--showformat=${Version}", "libwebkit2gtk-4.1-0"];
    const here = (await run(engine[0], engine.slice(1))).stdout;
    const there = (await tree.run(...engine)).stdout;
    assert.notEqual(here, there, "this machine and the tree have different engines, or this test shows nothing");
    await tree.withSession(async (session) => {
      // The session's first profile holds the window manager's files, which are root's.
      session.freshProfile();
      const game = await session.startGame();
      assert.deepEqual(game.warnings, [], game.describe());
      await session.downloadDecoder(game);
      await session.leaveSite(game);
      await session.shutDown(game);
      mkdirSync(join(TREE, dirname(session.profileRoot)), { recursive: true });
      await run("cp", ["--archive", session.profileRoot, join(TREE, dirname(session.profileRoot))]);

      const upgraded = await tree.startInstalled(session);
      await tree.play(session, upgraded, "dir", 2 + 1 + 5); // decoder.EXE too
      await tree.shutDown(session, upgraded);
    });
  });

  test("purges cleanly, its AppArmor profile and an administrator's links to it with it", async () => {
    for (const folder of ["disable", "force-complain"]) {
      mkdirSync(join(TREE, "etc/apparmor.d", folder), { recursive: true });
      symlinkSync(PROFILE, join(TREE, "etc/apparmor.d", folder, "hollowgatedos"));
    }
    const { stderr } = await tree.run("apt-get", "purge", "-y", "-q", "hollowgatedos");
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    for (const path of ["/usr/games/hollowgatedos", PROFILE, LOCAL, "/etc/apparmor.d/disable/hollowgatedos", "/etc/apparmor.d/force-complain/hollowgatedos"]) {
      // lstat, not exists: a link whose target is gone is still there.
      assert.throws(() => lstatSync(join(TREE, path)), { code: "ENOENT" }, `${path} is gone`);
    }
  });

  test("installed before AppArmor, it places its profile when AppArmor is installed (its trigger)", async () => {
    await tree.run("apt-get", "purge", "-y", "-q", "apparmor");
    try {
      const { stdout, stderr } = await tree.run("apt-get", "install", "-y", "-q", staging);
      assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
      assert.doesNotMatch(stdout, /^hollowgatedos:/m, "no AppArmor: nothing to say");
      assert.ok(!existsSync(join(TREE, PROFILE)), "no profile without AppArmor");
    } finally {
      await tree.run("apt-get", "install", "-y", "-q", "--no-install-recommends", "apparmor");
    }
    assert.equal(readFileSync(join(TREE, PROFILE), "utf8"), readFileSync(join(TREE, SHIPPED_PROFILE), "utf8"));
    await tree.run("apparmor_parser", "--skip-kernel-load", "--skip-cache", PROFILE);
    const { stderr } = await tree.run("apt-get", "purge", "-y", "-q", "hollowgatedos");
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    assert.ok(!existsSync(join(TREE, PROFILE)));
  });
});
