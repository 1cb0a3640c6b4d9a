// A private X display with a window manager and a session bus, in which the
// program is launched and played through real keyboard input. The test build
// of the program reports every printed line on standard output (game.mjs), so
// tests read exact text; the screen is read only for what only pixels show
// (screen.mjs).
import { spawn, execFile, execFileSync } from "node:child_process";
import { chmodSync, chownSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { startListener } from "../src/testing/loopback-listener.mjs";
import { startDisplay, startWindowManager } from "./displays.mjs";
import { BANNER, Game } from "./game.mjs";
import { descendants, isRunning, killQuietly, unmountEverythingUnder } from "./proc.mjs";
import { caretColumns, caretLit, firstInputCell, INPUT_CELL, screenshot, visibleLines } from "./screen.mjs";
import { readFirstLine, waitFor } from "./waiting.mjs";

const run = promisify(execFile);
export const PROGRAM = new URL("../build/host/gtk/hollowgatedos_probe", import.meta.url).pathname;
// Runs a program with user namespaces refused to it, so that WebKit's sandbox cannot start.
const WITHOUT_USER_NAMESPACES = new URL("../build/host/gtk/without_user_namespaces", import.meta.url).pathname;
export const SCREEN = { width: 1280, height: 800 };
export const DOWNLOADED = "Download completed successfully.";
// The colours the game's own GTK theme (host/gtk/theme/gtk.css) gives the window.
export const GAME_THEME = { background: "rgb(0,0,0)", color: "rgb(192,192,192)" };
export const RUNNING_AS_ROOT = process.getuid() === 0;
// The line said when the record cannot be kept this time.
export const NO_RECORD = /^hollowgatedos: cannot keep the saved record in .*; progress will not be kept this time$/;
// The line said when the game plays without WebKit's sandbox.
export const SANDBOX_OFF = /^hollowgatedos: the web sandbox cannot start here \(bubblewrap: .*\), so the game plays without it; .+$/;

// Every way the program can end, each with how it ends: act(session, game).
export const WAYS_OUT = [
  { how: "shutdown", status: 0, act: (session, game) => session.leaveSite(game).then(() => session.type("shutdown")) },
  { how: "a close request", status: 0, act: (session) => session.x("wmctrl", "-c", "hollowgatedos") },
  { how: "SIGTERM", status: 143, act: (session, game) => game.child.kill("SIGTERM") },
  { how: "SIGINT", status: 130, act: (session, game) => game.child.kill("SIGINT") },
  { how: "SIGHUP", status: 129, act: (session, game) => game.child.kill("SIGHUP") },
  { how: "SIGKILL", signal: "SIGKILL", act: (session, game) => game.child.kill("SIGKILL") },
];

export const ORDINARY_USER = "hollowgate-player";

/** The ordinary user that plays in the tests, created where missing (as root): { name, uid, gid, home }. */
export function ordinaryUser() {
  const lookup = () => execFileSync("getent", ["passwd", ORDINARY_USER], { encoding: "utf8" });
  let entry;
  try {
    entry = lookup();
  } catch {
    execFileSync("useradd", ["--create-home", "--shell", "/usr/sbin/nologin", ORDINARY_USER]);
    entry = lookup();
  }
  const [name, , uid, gid, , home] = entry.trim().split(":");
  return { name, uid: Number(uid), gid: Number(gid), home };
}

const shellQuoted = (word) => `'${word.replaceAll("'", "'\\''")}'`;

export class DesktopSession {
  /**
   * user: { uid, gid, home } to run the bus and the program as that user;
   * patience: how long, in ms, the program may take to be ready or to show
   * what is awaited (more where it runs emulated).
   */
  static async start(screen = SCREEN, user = null, { patience } = {}) {
    const session = new DesktopSession(screen, user, patience);
    try {
      const track = (child) => session.#track(child);
      const { xvfb, display } = await startDisplay(session.screen, track);
      session.xvfb = xvfb;
      session.env.DISPLAY = display;
      await session.#startBus();
      await startWindowManager(session.env, track);
    } catch (error) {
      // A display or bus left running would keep the test run from ending.
      await session.stop();
      throw error;
    }
    return session;
  }

  /**
   * The same, on a headless Wayland compositor (weston) instead of X: the
   * program runs on GTK's Wayland backend. Nothing can send keys there, so
   * typed lines reach the test build through its standard input.
   */
  static async startWayland(screen = SCREEN) {
    const session = new DesktopSession(screen, null);
    try {
      await session.#startCompositor();
      await session.#startBus();
    } catch (error) {
      await session.stop();
      throw error;
    }
    return session;
  }

  constructor(screen, user, patience = 15000) {
    this.screen = screen;
    this.user = user;
    this.patience = patience;
    this.children = [];
    this.scratch = mkdtempSync(join(tmpdir(), "hollowgate-desktop-"));
    chmodSync(this.scratch, 0o755);
    this.profiles = 0;
    // The ordinary user's profiles sit in their home, as a player's would, in
    // a folder of this session's: a record left by an earlier run must not
    // pass for one this run kept.
    this.profileRoot = this.scratch;
    this.env = { ...process.env, NO_AT_BRIDGE: "1" };
    delete this.env.XDG_RUNTIME_DIR;
    if (user) {
      this.env.HOME = user.home;
      this.env.USER = this.env.LOGNAME = user.name;
      this.profileRoot = mkdtempSync(join(user.home, "hollowgate-test-"));
      chownSync(this.profileRoot, user.uid, user.gid);
    }
    // The program is self-contained: a copy that any user may run.
    this.program = join(this.scratch, "hollowgatedos");
    copyFileSync(PROGRAM, this.program);
    chmodSync(this.program, 0o755);
    this.withoutUserNamespaces = join(this.scratch, "without_user_namespaces");
    copyFileSync(WITHOUT_USER_NAMESPACES, this.withoutUserNamespaces);
    chmodSync(this.withoutUserNamespaces, 0o755);
    this.freshProfile();
  }

  /** Points later launches at new, empty data and cache folders. */
  freshProfile() {
    const profile = join(this.profileRoot, `profile-${this.profiles++}`);
    this.env.XDG_DATA_HOME = join(profile, "data");
    this.env.XDG_CACHE_HOME = join(profile, "cache");
    return profile;
  }

  /** The program's own folder in the current profile. */
  get dataFolder() {
    return join(this.env.XDG_DATA_HOME, "var.evuvovezezuvu.zuz");
  }

  /** Where the web view keeps the page's local storage in the current profile. */
  get storageFolder() {
    return join(this.dataFolder, "localstorage");
  }

  #track(child) {
    this.children.push(child);
    return child;
  }

  #as() {
    return this.user ? { uid: this.user.uid, gid: this.user.gid } : {};
  }

  async #startCompositor() {
    const runtime = join(this.scratch, "runtime");
    mkdirSync(runtime, { mode: 0o700 });
    const socket = "wayland-hollowgate";
    this.env.XDG_RUNTIME_DIR = runtime;
    this.compositor = this.#track(
      spawn(
        "weston",
        ["--backend=headless-backend.so", "--use-pixman", `--width=${this.screen.width}`,
          `--height=${this.screen.height}`, `--socket=${socket}`, "--idle-time=0"],
        { env: this.env, stdio: ["ignore", "ignore", "pipe"] },
      ),
    );
    let complaint = "";
    this.compositor.stderr.on("data", (chunk) => (complaint += chunk));
    await waitFor(() => existsSync(join(runtime, socket)), {
      what: "the Wayland compositor",
      seen: () => `weston ${this.compositor.exitCode === null ? "is running" : `ended with ${this.compositor.exitCode}`}: ${complaint}`,
    });
    this.wayland = true;
    this.env.WAYLAND_DISPLAY = socket;
    this.env.GDK_BACKEND = "wayland";
    delete this.env.DISPLAY;
  }

  async #startBus() {
    // Services the bus starts (the accessibility bus among them) keep their
    // sockets in a folder of this session's, not in one shared by every session.
    const runtime = join(this.scratch, "bus-runtime");
    mkdirSync(runtime, { mode: 0o700 });
    if (this.user) chownSync(runtime, this.user.uid, this.user.gid);
    const bus = this.#track(
      spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
        env: { ...process.env, XDG_RUNTIME_DIR: runtime },
        stdio: ["ignore", "pipe", "pipe"],
        ...this.#as(),
      }),
    );
    this.bus = bus;
    let complaint = "";
    bus.stderr.on("data", (chunk) => (complaint += chunk));
    try {
      this.env.DBUS_SESSION_BUS_ADDRESS = await readFirstLine(bus.stdout);
    } catch (error) {
      throw new Error(`the session bus did not start: ${complaint || error.message}`);
    }
  }

  /** Runs an X client on this display. */
  x(command, ...args) {
    return run(command, args, { env: this.env });
  }

  /**
   * Starts the program with `envChanges` (undefined removes a variable);
   * options: program (another executable), args, userNamespaces (false
   * refuses them to the program), terminal (true gives it a pseudo-terminal
   * for standard input, output and error; what it writes there arrives as
   * its standard output), asRoot (for a launcher that itself becomes the
   * session's user).
   */
  launch(envChanges = {}, { program = this.program, args = [], userNamespaces = true, terminal = false, asRoot = false } = {}) {
    const env = { ...this.env, ...envChanges };
    for (const [key, value] of Object.entries(envChanges)) if (value === undefined) delete env[key];
    let command = [program, ...args];
    if (!userNamespaces) command = [this.withoutUserNamespaces, ...command];
    if (terminal) command = ["script", "--quiet", "--return", "--command", command.map(shellQuoted).join(" "), "/dev/null"];
    const stdin = this.wayland ? "pipe" : "ignore";
    const child = this.#track(
      spawn(command[0], command.slice(1), { env, cwd: this.scratch, stdio: [stdin, "pipe", "pipe"], ...(asRoot ? {} : this.#as()) }),
    );
    return new Game(child, { terminal });
  }

  /**
   * Waits for `game`'s failure dialog, checks that it is shown on the
   * screen, in front, and closes it as a player would; returns its line.
   */
  async closeFailureDialog(game) {
    const { line, window } = await waitFor(() => game.dialog, { what: "the failure dialog", seen: () => game.describe() });
    const id = `0x${window.toString(16)}`;
    await waitFor(async () => /Map State: IsViewable/.test((await this.x("xwininfo", "-id", id)).stdout), { what: "the dialog on screen" });
    await waitFor(async () => Number(await this.activeWindow()) === window, { what: "the dialog in front" });
    const { stdout: title } = await this.x("xprop", "-id", id, "_NET_WM_NAME");
    assert.match(title, /= "HollowgateDOS"$/m);
    await this.x("wmctrl", "-i", "-c", id);
    return line;
  }

  /** Launches the program and waits for its window and its banner. */
  async startGame(envChanges, options) {
    const game = this.launch(envChanges, options);
    // On Wayland the keys go to the game started last, as to a focused window.
    this.typingInto = game;
    if (!this.wayland) {
      game.window = await waitFor(async () => (await this.windows())[0], {
        what: "the game window",
        seen: () => game.describe(),
      });
    }
    await game.waitForConsole();
    return game;
  }

  async windows() {
    try {
      const { stdout } = await this.x("xdotool", "search", "--onlyvisible", "--name", "^hollowgatedos$");
      return stdout.split("\n").filter(Boolean);
    } catch {
      return [];
    }
  }

  async activeWindow() {
    const { stdout } = await this.x("xdotool", "getactivewindow");
    return stdout.trim();
  }

  /** Puts another window in front of the active one, runs `body`, and takes it away again, the first window back in front. */
  async withAnotherWindowInFront(body) {
    const first = await waitFor(() => this.activeWindow().catch(() => null), { what: "a window in front" });
    const message = spawn("xmessage", ["-title", "another window", "something else"], { env: this.env, stdio: "ignore" });
    this.children.push(message);
    await waitFor(async () => (await this.activeWindow().catch(() => first)) !== first, { what: "another window in front" });
    await body();
    message.kill();
    await waitFor(async () => (await this.activeWindow().catch(() => "")) === first, { what: "the first window in front again" });
  }

  async type(line) {
    if (this.wayland) {
      this.typingInto.child.stdin.write(`${line}\n`);
      return;
    }
    await this.x("xdotool", "type", "--delay", "15", line);
    await this.x("xdotool", "key", "Return");
  }

  /** Types `line` and returns what the program printed for it, once answered. */
  async command(game, line) {
    const before = game.output.length;
    await this.type(line);
    return this.answer(game, before, line);
  }

  /** What the program printed from line `before` on for the line `typed`, once its echo is there and its answer has ended. */
  async answer(game, before, typed) {
    await game.waitForOutput(before + 1, `the echo of ${JSON.stringify(typed)}`);
    return (await game.waitForAnswer(before + 1)).slice(before);
  }

  async enterShop(game) {
    for (const line of ["browser", "brw.duredud.nook"]) await this.command(game, line);
  }

  /** Visits the tool shop and downloads the decoder; returns at the shop's prompt. */
  async downloadDecoder(game) {
    await this.enterShop(game);
    assert.ok((await this.command(game, "download decoder")).includes(DOWNLOADED), game.describe());
  }

  /**
   * Downloads the decoder and ends the game `wayOut` (one of WAYS_OUT) the
   * moment the download's answer is printed, 150 ms after the page saved
   * the record; checks how it ended, that none of its web processes is left
   * the moment its exit is seen (killed, the program cannot see to that: the
   * kernel ends them soon after), and that the window has gone.
   */
  async downloadThenEnd(game, { status = null, signal = null, act }) {
    await this.enterShop(game);
    const webProcesses = game.helpers().filter(({ name }) => name === "WebKitWebProces");
    assert.ok(webProcesses.length > 0, game.describe());
    const answered = game.nextLine(DOWNLOADED);
    await this.type("download decoder");
    await answered;
    const asked = Date.now();
    await act(this, game);
    const ended = await game.end();
    const left = webProcesses.filter(({ pid }) => isRunning(pid));
    if (signal === "SIGKILL") {
      await waitFor(() => !left.some(({ pid }) => isRunning(pid)), { what: "the web processes of the killed program to end" });
    } else {
      assert.deepEqual(left, [], "web processes left once the program's exit was seen");
    }
    assert.deepEqual({ code: ended.code, signal: ended.signal }, { code: status, signal }, game.describe());
    assert.ok(Date.now() - asked < 5000, `took ${Date.now() - asked} ms`);
    await waitFor(async () => (await this.windows()).length === 0, { what: "the window to go" });
  }

  /**
   * Starts the game with its page trying, once loaded, every way a script
   * can reach a loopback listener; checks that each was refused and that
   * the listener heard nothing. Returns the game, still playing.
   */
  async startGameReachingOut(envChanges = {}, options = {}) {
    const { listener, received, address } = await startListener();
    try {
      const game = await this.startGame({ ...envChanges, HOLLOWGATE_PROBE_REACH: address }, options);
      await waitFor(() => game.reach, { what: "the page's attempts to reach out", seen: () => game.describe() });
      assert.deepEqual(Object.keys(game.reach).sort(), ["fetch", "form", "image", "webSocket", "xhr"]);
      for (const way of ["fetch", "xhr", "webSocket", "image"]) assert.match(game.reach[way], /^refused/, JSON.stringify(game.reach));
      assert.deepEqual(received, [], "the listener heard nothing");
      return game;
    } finally {
      listener.close();
    }
  }

  /** From inside a site back to the DOS prompt. */
  async leaveSite(game) {
    for (const line of ["exit", "exit"]) await this.command(game, line);
  }

  async hasDecoder(game) {
    return (await this.command(game, "dir")).includes("decoder.EXE");
  }

  /** Types shutdown and checks that the program ends with 0. */
  async shutDown(game) {
    await this.type("shutdown");
    assert.equal((await game.end()).code, 0, game.describe());
  }

  /** See screen.mjs. */
  caretColumns() {
    return caretColumns(this);
  }

  caretLit() {
    return caretLit(this);
  }

  /**
   * For a program that reports nothing (the installed one): waits until
   * keys typed reach the input line for good. The page focuses the line
   * before its banner and, 50 ms after the banner's last line, focuses it
   * again and selects its text: keys typed before that would be selected
   * and overwritten by the next one. So a character is typed, again and
   * again, until it shows in the line; once the banner is on screen, the
   * page either selects it (its grey ground), and the next key replaces
   * it, or, where characters came only after that, they are taken away
   * until the screen shows the line empty.
   */
  async waitUntilInputReady(game) {
    // Right of the caret's columns: the character's strokes.
    const typed = (cell) => cell.some((value, i) => i % INPUT_CELL.width >= 3 && value > 150);
    // A slow page (one run emulated) shows a key long after it is sent:
    // each key is looked for a while before the next is sent, or keys sent
    // meanwhile would reach the line after it was seen to be ready.
    const settle = Math.max(500, this.patience / 60);
    const seenWithin = (check) =>
      waitFor(async () => check(await firstInputCell(this)), { interval: 50, timeout: settle }).then(() => true, () => false);
    await waitFor(async () => {
      await this.x("xdotool", "key", "x");
      return seenWithin(typed);
    }, { interval: 0, timeout: this.patience, what: "a typed character in the input line", seen: () => game.describe() });
    await this.waitForVisibleLines(BANNER.filter(Boolean).length, game);
    // Selected, the cell is lit all over (the selection's ground is grey on
    // the black page), not only where the character's strokes are.
    const selected = (cell) => cell.filter((value) => value > 50).length > cell.length / 2;
    const ready = (cell) => selected(cell) || !typed(cell);
    // Typed again and again, it may stand there more than once: it is taken
    // away a key at a time until the line shows none. Selected meanwhile,
    // the line is ready too: the next key replaces what it holds. Ready only
    // once it stays so for a while: a key still on its way would change it.
    await waitFor(async () => {
      if (ready(await firstInputCell(this))) {
        await sleep(settle);
        if (ready(await firstInputCell(this))) return true;
      }
      await this.x("xdotool", "key", "BackSpace");
      await seenWithin((cell) => !typed(cell) || selected(cell));
      return false;
    }, { interval: 0, timeout: this.patience, what: "the input line emptied or selected", seen: () => game.describe() });
  }

  visibleLines() {
    return visibleLines(this);
  }

  screenshot(path) {
    return screenshot(this, path);
  }

  /** Waits until the screen shows `count` lines of text. */
  async waitForVisibleLines(count, game) {
    let seen = 0;
    await waitFor(async () => (seen = await this.visibleLines()) === count, {
      timeout: this.patience,
      what: `${count} lines on screen`,
      seen: () => `got ${seen} lines on screen; ${game.describe()}`,
    });
  }

  async stop() {
    // Services the bus started (an accessibility bus, a document portal)
    // would outlive it.
    if (this.bus) for (const { pid } of descendants(this.bus.pid)) killQuietly(pid);
    // Programs first, the display last, each gone before the next is stopped.
    for (const child of this.children.reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      const gone = new Promise((resolve) => child.once("exit", resolve));
      child.kill(child === this.xvfb ? "SIGTERM" : "SIGKILL");
      await gone;
    }
    unmountEverythingUnder(this.scratch);
    rmSync(this.scratch, { recursive: true, force: true });
    rmSync(this.profileRoot, { recursive: true, force: true });
  }
}
