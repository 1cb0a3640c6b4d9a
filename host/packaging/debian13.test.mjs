// The built package on Debian 13 (its newer GTK, WebKitGTK, glibc and
// AppArmor 4), in a tree that scripts/debian13/make-tree.sh makes: installed
// with the tree's apt, played by an ordinary user in a virtual desktop of this
// machine with and without user namespaces, and purged again. Needs root.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { DesktopSession, ordinaryUser, SANDBOX_OFF, waitFor } from "../gtk/tests/desktop-session.mjs";

const run = promisify(execFile);
const ROOT = new URL("../../", import.meta.url).pathname;
const TREE = process.env.HOLLOWGATE_DEBIAN13_TREE ?? "/var/cache/hollowgatedos-test/debian13";
const ENTER = join(ROOT, "scripts/debian13/enter.sh");
const READY = process.env.HOLLOWGATE_DEBIAN13 !== "0" && existsSync(join(TREE, "usr/bin/apt-get")) && process.getuid() === 0;
const PROFILE = "/etc/apparmor.d/hollowgatedos";

/** Runs a command inside the tree as root; resolves to { stdout, stderr }. */
const inTree = (...command) =>
  run(ENTER, [TREE, ...command], { env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" }, maxBuffer: 1 << 26 });

/** Waits until the screen has shown the same number of lines for a while; returns it. */
async function settledLines(session, game) {
  let last = -1;
  let since = Date.now();
  return waitFor(
    async () => {
      const now = await session.visibleLines();
      if (now !== last) [last, since] = [now, Date.now()];
      return Date.now() - since > 1500 && now;
    },
    { what: "the screen to settle", seen: () => game.describe() },
  );
}

describe("the package on Debian 13", { skip: !READY && `no Debian 13 tree at ${TREE} (scripts/debian13/make-tree.sh makes one, as root)` }, () => {
  let staging;
  let user;
  before(async () => {
    // apt reads the package as its own unprivileged user.
    staging = mkdtempSync("/tmp/hollowgate-debian13-");
    chmodSync(staging, 0o755);
    const [deb] = readdirSync(join(ROOT, "build")).filter((name) => /^hollowgatedos_.*\.deb$/.test(name));
    assert.ok(deb, "cpack has built the package");
    copyFileSync(join(ROOT, "build", deb), join(staging, deb));
    chmodSync(join(staging, deb), 0o644);
    staging = join(staging, deb);
    // The same player as on this machine, so that the display's and the bus's sockets let it in.
    user = ordinaryUser();
    const known = await inTree("getent", "passwd", user.name).then(() => true, () => false);
    if (!known) {
      await inTree("groupadd", "--gid", String(user.gid), user.name);
      await inTree("useradd", "--uid", String(user.uid), "--gid", String(user.gid), "--create-home", "--shell", "/usr/sbin/nologin", user.name);
    }
    await inTree("apt-get", "purge", "-y", "-q", "hollowgatedos").catch(() => {});
  });
  after(() => rmSync(join(staging, ".."), { recursive: true, force: true }));

  test("installs with apt, cleanly, and puts its AppArmor profile where AppArmor 4 reads it", async () => {
    const { stderr } = await inTree("apt-get", "install", "-y", "-q", staging);
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    await inTree("apparmor_parser", "--skip-kernel-load", "--skip-cache", PROFILE);
    const again = await inTree("apt-get", "install", "-y", "-q", "--reinstall", staging);
    assert.doesNotMatch(again.stderr, /^(W|E): /m, again.stderr);
  });

  const LAUNCHES = [
    { name: "with user namespaces: sandboxed, nothing on standard error", userNamespaces: true, warnings: [] },
    { name: "without user namespaces: without the sandbox, and its line", userNamespaces: false, warnings: [SANDBOX_OFF] },
  ];
  for (const { name, userNamespaces, warnings } of LAUNCHES) {
    test(`plays as an ordinary user ${name}; a restart keeps the record`, async () => {
      const session = await DesktopSession.start(undefined, user);
      try {
        const launch = () =>
          session.launch({}, {
            program: ENTER,
            args: [TREE, "setpriv", `--reuid=${user.uid}`, `--regid=${user.gid}`, "--init-groups", "/usr/games/hollowgatedos"],
            userNamespaces,
            asRoot: true,
          });
        const checkStandardError = (game) => {
          const lines = game.stderr.split("\n").filter(Boolean);
          assert.equal(lines.length, warnings.length, game.describe());
          lines.forEach((line, i) => assert.match(line, warnings[i]));
        };
        const play = async (game, line, lines) => {
          await session.type(line);
          await session.waitForVisibleLines(lines, game);
        };

        const first = launch();
        await session.waitForVisibleLines(2, first);
        await first.waitUntilQuiet();
        assert.equal(first.helpers().some((helper) => helper.name === "bwrap"), userNamespaces, first.helpers().map((h) => h.name).join(", "));
        await play(first, "help", 2 + 5);
        await play(first, "reboot", 2);
        await play(first, "dir", 2 + 1 + 4);
        for (const line of ["browser", "brw.duredud.nook", "download decoder", "exit", "exit"]) {
          await session.type(line);
          await settledLines(session, first);
        }
        await session.type("shutdown");
        assert.equal((await first.end()).code, 0, first.describe());
        checkStandardError(first);

        const second = launch();
        await session.waitForVisibleLines(2, second);
        await second.waitUntilQuiet();
        await play(second, "dir", 2 + 1 + 5); // decoder.EXE too
        await session.type("shutdown");
        assert.equal((await second.end()).code, 0, second.describe());
        checkStandardError(second);
      } finally {
        // The session's profiles were made inside the tree, in the same place as here.
        rmSync(join(TREE, session.profileRoot), { recursive: true, force: true });
        await session.stop();
      }
    });
  }

  test("purges cleanly, its AppArmor profile with it", async () => {
    const { stderr } = await inTree("apt-get", "purge", "-y", "-q", "hollowgatedos");
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    for (const path of ["/usr/games/hollowgatedos", PROFILE, "/etc/apparmor.d/local/hollowgatedos"]) {
      assert.ok(!existsSync(join(TREE, path)), `${path} is gone`);
    }
  });
});
