// The Windows build under wine, on a private X display with openbox: a wine
// prefix of its own, the stand-in WebView2 runtime installed, named by policy
// or absent, and launches of the test build, which reports each launch handed
// over to it. The build runs Microsoft's WebView2 loader, which finds the
// stand-in as it finds a real runtime.
import { spawn, execFile } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { startDisplay, startWindowManager } from "../../../testing/displays.mjs";
import { eachLine, waitFor } from "../../../testing/waiting.mjs";

const run = promisify(execFile);
const BUILD = new URL("../../../build-windows/host/win32/", import.meta.url).pathname;
export const PROGRAM = join(BUILD, "hollowgatedos_probe.exe");
export const LOCK_HOLDER = join(BUILD, "hold_instance_lock.exe");
export const FILE_HOLDER = join(BUILD, "hold_file.exe");
export const MESSAGE_BOX_READER = join(BUILD, "answer_message_box.exe");
/** The project's version, and the later one the same tree is also built as for the update tests. */
export const { version: VERSION, laterTestVersion: LATER_VERSION } = JSON.parse(readFileSync(join(BUILD, "versions.json"), "utf8"));
export const INSTALLER = join(BUILD, `HollowgateDOS-${VERSION}-setup.exe`);
/** The same tree built as a later version, and each installer's program. */
export const LATER_INSTALLER = join(BUILD, "later-version", `HollowgateDOS-${LATER_VERSION}-setup.exe`);
export const PACKED_PROGRAM = join(BUILD, "installer", "hollowgatedos.exe");
export const LATER_PACKED_PROGRAM = join(BUILD, "later-version", "installer", "hollowgatedos.exe");
export const LOADER = join(BUILD, "WebView2Loader.dll");
/** The stand-in runtimes' client libraries, by version. */
export const RUNTIMES = {
  current: { version: "120.0.2210.91", library: join(BUILD, "standin-runtime-current", "EmbeddedBrowserWebView.dll") },
  old: { version: "93.0.961.52", library: join(BUILD, "standin-runtime-old", "EmbeddedBrowserWebView.dll") },
};
export const SCREEN = { width: 1024, height: 768 };
const STABLE_CHANNEL =
  "HKLM\\SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
export const INSTALLED_RUNTIME = "C:\\fake\\120.0.2210.91";
// Where the machine's policy may name a runtime for one program.
const POLICY_FOLDERS = "HKLM\\Software\\Policies\\Microsoft\\Edge\\WebView2\\BrowserExecutableFolder";

/** A launched copy of the program under wine. */
export class WineGame {
  constructor(child) {
    this.child = child;
    this.lines = [];
    this.forwarded = [];
    this.dpi = null;  // { window, awareness } of the main window, once it exists
    this.stderr = "";
    eachLine(child.stdout, (text) => {
      const line = text.replace(/\r$/, "");
      this.lines.push(line);
      if (!line.startsWith("{")) return;
      const report = JSON.parse(line);
      if (report.forwarded) this.forwarded.push(report.forwarded);
      if (report.dpi) this.dpi = report.dpi;
    });
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => (this.stderr += chunk));
    this.exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));
  }

  get running() {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  /** Standard error as lines, without wine's line ends. */
  get errorLines() {
    return this.stderr.split(/\r?\n/).filter(Boolean);
  }

  describe() {
    const state = this.running ? "running" : `ended with ${this.child.exitCode ?? this.child.signalCode}`;
    return `the program is ${state}; forwarded: ${JSON.stringify(this.forwarded)}; stderr: ${JSON.stringify(this.stderr)}`;
  }

  /** Resolves to the exit status. */
  async end(timeout = 20000) {
    await waitFor(() => !this.running, { timeout, what: "the program to end", seen: () => this.describe() });
    return this.exited;
  }

  kill() {
    if (this.running) this.child.kill("SIGKILL");
  }
}

export class WineSession {
  /** `envChanges` are made to the environment of every wine program in the session. */
  static async start(screen = SCREEN, envChanges = {}) {
    // A display, window manager or new prefix that fails to come up on a
    // busy machine is made once more from nothing; what went wrong is said.
    for (let attempt = 1; ; attempt++) {
      const session = new WineSession(screen, envChanges);
      try {
        const track = (child) => session.#track(child);
        session.env.DISPLAY = (await startDisplay(session.screen, track)).display;
        await startWindowManager(session.env, track);
        await session.#startWine();
        return session;
      } catch (error) {
        await session.stop();
        if (attempt === 2) throw error;
        process.stderr.write(`the wine session did not start, starting it again: ${error.message}\n`);
      }
    }
  }

  constructor(screen, envChanges) {
    this.screen = screen;
    this.children = [];
    this.scratch = mkdtempSync(join(tmpdir(), "hollowgate-wine-"));
    this.prefix = join(this.scratch, "prefix");
    // Wine reads Unix file names in the locale's character set: without a
    // UTF-8 locale (as under a bare CI environment) "ü" in a folder name is lost.
    this.env = {
      ...process.env,
      LC_ALL: "C.UTF-8",
      WINEPREFIX: this.prefix,
      WINEDEBUG: "-all",
      WINEDLLOVERRIDES: "mscoree,mshtml=",
      ...envChanges,
    };
  }

  #track(child) {
    this.children.push(child);
    return child;
  }

  // A server kept running for the whole session makes each launch quick.
  async #startWine() {
    this.#track(spawn("wineserver", ["-p"], { env: this.env, stdio: "ignore" }));
    await run("wine", ["cmd", "/c", "exit", "0"], { env: this.env, timeout: 120000 });
  }

  /** Runs an X client on this display. */
  x(command, ...args) {
    return run(command, args, { env: this.env });
  }

  wine(...args) {
    return run("wine", args, { env: this.env, timeout: 60000 });
  }

  /** The Windows path of a folder of this machine. */
  windowsPath(path) {
    return `Z:${path.replaceAll("/", "\\")}`;
  }

  /** The C: folder of a Windows path under C:. */
  unixPathOf(windowsPath) {
    return join(this.prefix, "drive_c", ...windowsPath.slice(3).split("\\"));
  }

  /** Lays out a stand-in runtime (`current` or `old`) in `folder` (a C: path), as a runtime's folder. */
  placeRuntime(folder, runtime = "current") {
    const library = join(this.unixPathOf(folder), "EBWebView", "x64");
    mkdirSync(library, { recursive: true });
    copyFileSync(RUNTIMES[runtime].library, join(library, "EmbeddedBrowserWebView.dll"));
  }

  /** Registers the stand-in as the installed stable runtime, as its installer would. */
  async installRuntime() {
    this.placeRuntime(INSTALLED_RUNTIME);
    await this.wine("reg", "add", STABLE_CHANNEL, "/v", "EBWebView", "/d", INSTALLED_RUNTIME, "/f", "/reg:32");
  }

  /** Names `folder` as the runtime of the program called `program` by the machine's policy, or, without a folder, names none. */
  async setRuntimePolicy(program, folder) {
    if (folder) await this.wine("reg", "add", POLICY_FOLDERS, "/v", program, "/d", folder, "/f");
    else await this.wine("reg", "delete", POLICY_FOLDERS, "/f").catch(() => {});
  }

  /** The screen's scale, as the display settings set it: 96 DPI is 100 %. */
  async setDpi(dpi) {
    await this.wine("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", String(dpi), "/f");
  }

  async uninstallRuntime() {
    await this.wine("reg", "delete", STABLE_CHANNEL, "/f", "/reg:32").catch(() => {});
  }

  /**
   * Starts a program (the game by default) with `envChanges`, `args` and `cwd`;
   * `withoutConsole` as from its icon: no standard handles and no console.
   */
  launch(envChanges = {}, { program = PROGRAM, args = [], cwd = this.scratch, withoutConsole = false } = {}) {
    const command = withoutConsole ? ["start", "/wait", "/unix", program, ...args] : [program, ...args];
    const child = this.#track(
      spawn("wine", command, { env: { ...this.env, ...envChanges }, cwd, stdio: ["pipe", "pipe", "pipe"] }),
    );
    return new WineGame(child);
  }

  /** The visible game windows. */
  async windows() {
    try {
      const { stdout } = await this.x("xdotool", "search", "--onlyvisible", "--name", "^hollowgatedos$");
      return stdout.split("\n").filter(Boolean).map(Number);
    } catch {
      return [];
    }
  }

  async activeWindow() {
    const { stdout } = await this.x("xprop", "-root", "_NET_ACTIVE_WINDOW");
    const id = stdout.match(/window id # (0x[0-9a-f]+)/i);
    return id ? Number(id[1]) : 0;
  }

  /** { x, y, width, height } of a window on the screen. */
  async geometry(window) {
    const { stdout } = await this.x("xdotool", "getwindowgeometry", "--shell", String(window));
    const value = (name) => Number(stdout.match(new RegExp(`^${name}=(\\d+)`, "m"))[1]);
    return { x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
  }

  /** The window manager's frame around a window: [left, right, top, bottom]. */
  async frameExtents(window) {
    const { stdout } = await this.x("xprop", "-id", String(window), "_NET_FRAME_EXTENTS");
    const numbers = stdout.match(/=\s*(.*)$/m);
    return numbers ? numbers[1].split(",").map((n) => Number(n.trim())) : null;
  }

  async stop() {
    await run("wineserver", ["-k"], { env: this.env }).catch(() => {});
    for (const child of this.children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    }
    rmSync(this.scratch, { recursive: true, force: true });
  }
}
