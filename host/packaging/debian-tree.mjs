// A Debian system in a folder of this machine (a tree), entered as a system
// of its own through scripts/enter-tree.sh: commands run there as root, and
// the installed game is played there by an ordinary user in a virtual desktop
// of this machine. Needs root.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { rmSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { DesktopSession, ordinaryUser } from "../../testing/desktop-session.mjs";

const run = promisify(execFile);
const ENTER = new URL("../../scripts/enter-tree.sh", import.meta.url).pathname;
const INSTALLED_PROGRAM = "/usr/games/hollowgatedos";

export class DebianTree {
  /** patience: how long, in ms, the game may take to show what is awaited there. */
  constructor(path, { patience = 15000 } = {}) {
    this.path = path;
    this.patience = patience;
    // The same player as on this machine, so that the display's and the bus's sockets let it in.
    this.user = ordinaryUser();
  }

  /** Runs a command inside the tree as root; resolves to { stdout, stderr }. */
  run(...command) {
    return run(ENTER, [this.path, ...command], { env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" }, maxBuffer: 1 << 26 });
  }

  /** Gives the tree this machine's player, and takes away any game left installed by an earlier run. */
  async prepare() {
    const { name, uid, gid } = this.user;
    const known = await this.run("getent", "passwd", name).then(() => true, () => false);
    if (!known) {
      await this.run("groupadd", "--gid", String(gid), name);
      await this.run("useradd", "--uid", String(uid), "--gid", String(gid), "--create-home", "--shell", "/usr/sbin/nologin", name);
    }
    await this.run("apt-get", "purge", "-y", "-q", "hollowgatedos").catch(() => {});
  }

  async installedVersion() {
    return (await this.run("dpkg-query", "--show", "--showformat=${Version}", "hollowgatedos")).stdout;
  }

  /** Starts the installed game in `session` as the tree's player, with `env` added; resolves to its Game. */
  launchInstalled(session, userNamespaces = true, env = {}) {
    const { uid, gid } = this.user;
    return session.launch(env, {
      program: ENTER,
      args: [this.path, "setpriv", `--reuid=${uid}`, `--regid=${gid}`, "--init-groups", INSTALLED_PROGRAM],
      userNamespaces,
      asRoot: true,
    });
  }

  async startInstalled(session, userNamespaces = true) {
    const game = this.launchInstalled(session, userNamespaces);
    await session.waitUntilInputReady(game);
    return game;
  }

  /** Types `line` and waits until the screen shows `lines` lines. */
  async play(session, game, line, lines) {
    await session.type(line);
    await session.waitForVisibleLines(lines, game);
  }

  // Each line changes the console's state as its Enter is handled, whatever
  // is still printing: the record is saved the moment the download is typed.
  async downloadDecoder(session) {
    for (const line of ["browser", "brw.duredud.nook", "download decoder", "exit", "exit"]) await session.type(line);
  }

  async shutDown(session, game) {
    await session.type("shutdown");
    assert.equal((await game.end({ timeout: this.patience })).code, 0, game.describe());
  }

  /** A desktop of this machine for the tree's player; the profiles made inside the tree go with it. */
  async withSession(body) {
    const session = await DesktopSession.start(undefined, this.user, { patience: this.patience });
    try {
      await body(session);
    } finally {
      rmSync(join(this.path, session.profileRoot), { recursive: true, force: true });
      await session.stop();
    }
  }
}
