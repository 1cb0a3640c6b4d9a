// A launched copy of the test build, with what its probe reported: every
// printed line, in order, and the page's other reports.
import { descendants } from "./proc.mjs";
import { parseProbeMessage } from "./probe-messages.mjs";
import { eachLine, waitFor, within } from "./waiting.mjs";

// The page's first lines, after which it takes keys.
export const BANNER = ["", "HollowgateDOS", "", "Type 'help' to get assistance."];
export const ROOT_WARNING =
  "hollowgatedos: running as root, the web sandbox cannot fully isolate the page; play as an ordinary user";

/** A launched copy of the program, with what it printed. */
export class Game {
  constructor(child, { terminal = false } = {}) {
    this.child = child;
    this.output = [];
    // Picture lines as drawn: { picture, rows, right, width }.
    this.pictures = [];
    // The console faces once the page has loaded: { faces: { family: status }, cells: [widths] }.
    this.faces = null;
    // The page's latest [width, height], and the tokens of forwarded launches that presented it.
    this.viewport = null;
    this.presented = [];
    // The colours the GTK theme in use gives the window: { background, color }.
    this.windowStyle = null;
    // How each way out of the page ended, where HOLLOWGATE_PROBE_REACH asked for it.
    this.reach = null;
    // Where the page was after trying to leave, where HOLLOWGATE_PROBE_LEAVE asked for it.
    this.leave = null;
    // What the bridge answered a page from elsewhere (HOLLOWGATE_PROBE_FOREIGN_PAGE).
    this.foreignBridge = null;
    // How many lines had been printed when the page last had no answer left
    // printing, and whether the input line had the focus then.
    this.answered = { at: -1, focused: false };
    // What the probe could not do in the page.
    this.probeError = null;
    // A failure's dialog once it is up: { line, window } (the X window's id).
    this.dialog = null;
    this.stderr = "";
    eachLine(child.stdout, (piece) => {
      // Through a terminal, standard error comes this way too.
      if (terminal && !piece.startsWith("{") && !piece.startsWith('"')) {
        this.stderr += `${piece.replace(/\r$/, "")}\n`;
        return;
      }
      const { kind, value } = parseProbeMessage(piece.replace(/\r$/, ""));
      if (kind === "line") {
        this.output.push(value);
        for (const waiter of this.#lineWaiters.filter(({ text }) => text === value)) waiter.resolve();
        this.#lineWaiters = this.#lineWaiters.filter(({ text }) => text !== value);
      } else if (kind === "picture") {
        this.pictures.push(value);
        this.output.push(value.picture);
      } else if (kind === "faces") this.faces = value;
      else if (kind === "presented") this.presented.push(value.presented);
      else if (kind === "answered") this.answered = { at: this.output.length, focused: value.answered.focused };
      else this[kind] = value[kind];
    });
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => (this.stderr += chunk));
    this.exited = new Promise((resolve) =>
      child.on("exit", (code, signal) => resolve({ code, signal, stderr: this.stderr })),
    );
  }

  #lineWaiters = [];

  /** Resolves the moment the line `text` is printed (no polling: for acting right after it). */
  nextLine(text) {
    return new Promise((resolve) => this.#lineWaiters.push({ text, resolve }));
  }

  get pid() {
    return this.child.pid;
  }

  get running() {
    return this.child.exitCode === null && this.child.signalCode === null;
  }

  /**
   * The program's own lines on standard error, the root warning left out
   * (the web engine's processes may add their own, such as a missing
   * accessibility bus on a machine without one).
   */
  get warnings() {
    return this.stderr
      .split("\n")
      .filter((line) => /^(hollowgatedos|failed to run app):/.test(line) && line !== ROOT_WARNING);
  }

  describe() {
    const tail = this.output.slice(-6).map((line) => JSON.stringify(line)).join(", ");
    const state = this.running ? "running" : `ended with ${this.child.exitCode ?? this.child.signalCode}`;
    return `the program is ${state}; it printed ${this.output.length} lines, the last: [${tail}]; its stderr: ${JSON.stringify(this.stderr)}`;
  }

  /** Waits until the output holds at least `count` lines. */
  async waitForOutput(count, what = `${count} printed lines`) {
    await waitFor(() => this.output.length >= count, { what, seen: () => this.describe() });
  }

  /**
   * Waits for the banner printed after line `from` and for the page to have
   * focused and selected the input line after it: keys typed before that
   * would be selected and overwritten.
   */
  async waitForConsole(from = 0) {
    await this.waitForAnswer(await this.waitForText(BANNER, from));
  }

  /** Waits until the page reports, after line `after` was printed, that nothing is left printing, with the input line focused. */
  async waitForAnswer(after) {
    await waitFor(
      () => {
        if (this.probeError) throw new Error(`the test probe: ${this.probeError}`);
        return this.answered.at >= after && this.answered.focused;
      },
      { what: `the answer after line ${after} to end, the input line focused`, seen: () => `${JSON.stringify(this.answered)}; ${this.describe()}` },
    );
    return this.output;
  }

  /** Waits for `lines` to appear, in order, after line number `from`. */
  async waitForText(lines, from = 0) {
    const found = () => {
      for (let start = from; start + lines.length <= this.output.length; start++) {
        if (lines.every((line, i) => this.output[start + i] === line)) return start + lines.length;
      }
      return 0;
    };
    return waitFor(found, { what: `the lines ${JSON.stringify(lines)}`, seen: () => this.describe() });
  }

  /** The processes that run the web page, by name. */
  helpers() {
    return descendants(this.pid);
  }

  /** Waits for the program to end, `timeout` ms at most; resolves to { code, signal, stderr } the moment it has. */
  end({ timeout = 15000 } = {}) {
    return within(this.exited, { timeout, what: "the program to end", seen: () => this.describe() });
  }
}
