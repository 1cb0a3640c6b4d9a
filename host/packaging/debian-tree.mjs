// A Debian system in a folder of this machine (a tree), entered as a system
// of its own through scripts/enter-tree.sh: commands run there as root, and
// the installed game is played there by an ordinary user in a virtual desktop
// of this machine. Needs root.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { chmodSync, copyFileSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { DesktopSession, ordinaryUser } from "../../testing/desktop-session.mjs";
import { keepSpeechServerOut, playByEar, playFirstCommand, playWithOrca } from "../../testing/orca.mjs";
import { showInChromium } from "../../testing/page-in-chromium.mjs";

const run = promisify(execFile);
const ENTER = new URL("../../scripts/enter-tree.sh", import.meta.url).pathname;
const INSTALLED_PROGRAM = "/usr/games/hollowgatedos";
const BUILD = new URL("../../build/", import.meta.url).pathname;

/**
 * The package cpack built, copied into a new folder of /tmp whose name
 * starts with `prefix`, where apt reads it as its own unprivileged user;
 * returns its path.
 */
export function stageBuiltPackage(prefix) {
  const [deb] = readdirSync(BUILD).filter((name) => /^hollowgatedos_.*\.deb$/.test(name));
  assert.ok(deb, "cpack has built the package");
  const staging = mkdtempSync(prefix);
  chmodSync(staging, 0o755);
  copyFileSync(join(BUILD, deb), join(staging, deb));
  chmodSync(join(staging, deb), 0o644);
  return join(staging, deb);
}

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

  /**
   * The installed game played by ear by the tree's player with the tree's
   * Orca, started before the game as a blind player starts it, at a
   * listener's pace (playByEar's `options`); or, where `pageUrl` is given,
   * that page in the tree's Chromium. Resolves to what Orca said.
   */
  playedByEar(options, pageUrl) {
    return this.withOrca(async ({ session, env, asPlayer, folder, withReader }) =>
      withReader(async () => {
        if (pageUrl) {
          const chromium = showInChromium(session, { command: [ENTER, this.path, ...asPlayer, "chromium"], env, url: pageUrl, folder });
          await playByEar(session, options);
          // Without a host, the page stays after its farewell.
          await new Promise((resolve) => setTimeout(resolve, 2000));
          // The tree's entry ignores SIGTERM while its command runs; its end takes Chromium with it.
          const ended = new Promise((resolve) => chromium.once("exit", resolve));
          chromium.kill("SIGKILL");
          await ended;
          return;
        }
        const game = this.launchInstalled(session, true, { NO_AT_BRIDGE: undefined });
        await playByEar(session, options);
        assert.equal((await game.end({ timeout: this.patience })).code, 0, game.describe());
      }),
    );
  }

  /**
   * The installed game's first command with the tree's Orca started while
   * the game runs, as a player starts it who begins to listen later.
   * Resolves to what Orca said.
   */
  firstCommandWithOrcaStartedLater() {
    return this.withOrca(async ({ session, withReader }) => {
      const game = this.launchInstalled(session, true, { NO_AT_BRIDGE: undefined });
      await session.waitUntilInputReady(game);
      return withReader(async () => {
        await playFirstCommand(session);
        assert.equal((await game.end({ timeout: this.patience })).code, 0, game.describe());
      });
    });
  }

  /**
   * Runs `body` in a desktop session for the tree's player with what it
   * needs to play with the tree's Orca: the session, the player's `env`, the
   * command prefix `asPlayer`, and `withReader(play)`, which runs `play` with
   * Orca listening and resolves to what Orca said. Orca writes its debug
   * file a block at a time, so what it says is read once it has ended.
   */
  async withOrca(body) {
    const { uid, gid, home } = this.user;
    keepSpeechServerOut(join(this.path, home));
    await run("chown", ["-R", `${uid}:${gid}`, join(this.path, home, ".local")]);
    // The tree's /tmp is this machine's.
    const folder = mkdtempSync("/tmp/hollowgate-orca-");
    chmodSync(folder, 0o777);
    try {
      return await this.withSession(async (session) => {
        const env = { ...session.env, HOME: home };
        delete env.NO_AT_BRIDGE;
        const asPlayer = ["setpriv", `--reuid=${uid}`, `--regid=${gid}`, "--init-groups"];
        // The player's accessibility bus lets only the player in.
        const command = [ENTER, this.path, ...asPlayer, "orca"];
        const withReader = (play) => playWithOrca({ command, env, debugFile: join(folder, "orca.debug"), readerAs: asPlayer }, play);
        return body({ session, env, asPlayer, folder, withReader });
      });
    } finally {
      // Chromium's last processes may still be writing its profile there.
      rmSync(folder, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
    }
  }

  /** A desktop of this machine for the tree's player; the profiles made inside the tree go with it. */
  async withSession(body) {
    const session = await DesktopSession.start(undefined, this.user, { patience: this.patience });
    try {
      return await body(session);
    } finally {
      rmSync(join(this.path, session.profileRoot), { recursive: true, force: true });
      await session.stop();
    }
  }
}
