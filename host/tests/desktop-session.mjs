// A private X display with a window manager and a session bus, in which the
// built program is launched and played through real keyboard input.
import { spawn, execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { setTimeout as sleep } from "node:timers/promises";

const run = promisify(execFile);
export const PROGRAM = new URL("../../build/host/hollowgatedos", import.meta.url).pathname;
export const SCREEN = { width: 1280, height: 800 };
// The prompt row at the bottom of the page is left out when counting output lines.
const PROMPT_ROW_HEIGHT = 30;

function readFirstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = "";
    stream.on("data", (chunk) => {
      text += chunk;
      const end = text.indexOf("\n");
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on("end", () => reject(new Error(`stream ended before a line: ${text}`)));
  });
}

export async function waitFor(check, { timeout = 15000, interval = 100, what = "condition" } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

export class DesktopSession {
  static async start(screen = SCREEN) {
    const session = new DesktopSession(screen);
    await session.#startDisplay();
    await session.#startBus();
    session.#track(spawn("openbox", [], { env: session.env, stdio: "ignore" }));
    await waitFor(() => session.#windowManagerRunning(), { what: "openbox" });
    return session;
  }

  constructor(screen) {
    this.screen = screen;
    this.children = [];
    this.dataHome = mkdtempSync(join(tmpdir(), "hollowgate-data-"));
    this.profiles = 0;
    this.env = { ...process.env, NO_AT_BRIDGE: "1" };
    this.freshProfile();
  }

  /** Points later launches at new, empty data and cache folders. */
  freshProfile() {
    const profile = join(this.dataHome, `profile-${this.profiles++}`);
    this.env.XDG_DATA_HOME = join(profile, "data");
    this.env.XDG_CACHE_HOME = join(profile, "cache");
    return profile;
  }

  /** Where the web view keeps the page's local storage in the current profile. */
  get storageFolder() {
    return join(this.env.XDG_DATA_HOME, "var.evuvovezezuvu.zuz", "localstorage");
  }

  #track(child) {
    this.children.push(child);
    return child;
  }

  async #startDisplay() {
    const xvfb = this.#track(
      spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${this.screen.width}x${this.screen.height}x24`, "-nolisten", "tcp"], {
        stdio: ["ignore", "ignore", "ignore", "pipe"],
      }),
    );
    this.env.DISPLAY = `:${await readFirstLine(xvfb.stdio[3])}`;
  }

  async #startBus() {
    const bus = this.#track(
      spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] }),
    );
    this.env.DBUS_SESSION_BUS_ADDRESS = await readFirstLine(bus.stdout);
  }

  async #windowManagerRunning() {
    try {
      const { stdout } = await this.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK");
      return stdout.includes("window id");
    } catch {
      return false;
    }
  }

  /** Runs an X client on this display. */
  x(command, ...args) {
    return run(command, args, { env: this.env });
  }

  /**
   * Starts the program (the built one unless told otherwise) with `args`;
   * `exited` resolves to { code, signal, stderr }.
   */
  launch(envChanges = {}, program = PROGRAM, args = []) {
    const env = { ...this.env, ...envChanges };
    for (const [key, value] of Object.entries(envChanges)) if (value === undefined) delete env[key];
    const child = this.#track(spawn(program, args, { env, stdio: ["ignore", "pipe", "pipe"] }));
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.stdout.resume();
    child.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, stderr })));
    return child;
  }

  async windows() {
    try {
      const { stdout } = await this.x("xdotool", "search", "--onlyvisible", "--name", "^hollowgatedos$");
      return stdout.split("\n").filter(Boolean);
    } catch {
      return [];
    }
  }

  async window() {
    return waitFor(async () => (await this.windows())[0], { what: "the game window" });
  }

  async activeWindow() {
    const { stdout } = await this.x("xdotool", "getactivewindow");
    return stdout.trim();
  }

  async type(line) {
    await this.x("xdotool", "type", "--delay", "15", line);
    await this.x("xdotool", "key", "Return");
  }

  /** Counts the lines of text on screen above the prompt row. */
  async visibleLines() {
    const { width, height } = this.screen;
    const { stdout } = await run("import", ["-window", "root", "-depth", "8", "gray:-"], {
      env: this.env,
      encoding: "buffer",
      maxBuffer: width * height * 2,
    });
    let lines = 0;
    let blankRun = Infinity;
    for (let y = 0; y < height - PROMPT_ROW_HEIGHT; y++) {
      const row = stdout.subarray(y * width, (y + 1) * width);
      if (row.some((value) => value > 100)) {
        // Gaps of a pixel or two are inside a line of glyphs, not between lines.
        if (blankRun > 2) lines += 1;
        blankRun = 0;
      } else {
        blankRun += 1;
      }
    }
    return lines;
  }

  /** Waits until the screen shows `count` lines. */
  async waitForLines(count) {
    await waitFor(async () => (await this.visibleLines()) === count, { what: `${count} lines on screen` });
  }

  /** Waits until the printing has stopped and returns the lines on screen. */
  async settledLines() {
    let last = -1;
    return waitFor(
      async () => {
        const now = await this.visibleLines();
        const settled = now === last;
        last = now;
        return settled && now;
      },
      { interval: 300, what: "the output to settle" },
    );
  }

  async stop() {
    // Programs first, the display last, each gone before the next is stopped.
    for (const child of this.children.reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      const gone = new Promise((resolve) => child.once("exit", resolve));
      child.kill(child.spawnfile === "Xvfb" ? "SIGTERM" : "SIGKILL");
      await gone;
    }
    rmSync(this.dataHome, { recursive: true, force: true });
  }
}
