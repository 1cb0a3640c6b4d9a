// Drives the game page in headless Chromium the way a player does, with a
// controlled clock so pacing is checked exactly.
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";

export const ORIGIN = "http://hollowgate.test";
export const DATA_KEY = "HollowgateDOS_my_data";
export const DECODER_RECORD = { BR6NROWZ9OPV2YJU7LYUN9FFE: "GQXLL" };
export const UNKNOWN = "Unknown command. Type 'help' to get assistance.";
export const RULE = "-".repeat(28);
// Printed lines sit in blocks inside groups inside the output area.
export const LINE_SELECTOR = "#terminal > div > div > div";

// The page as the host serves it, with its console faces inside (made by the build).
export const SERVED_PAGE = new URL("../../build/page/index.html", import.meta.url).pathname;
const PAGE = readFileSync(SERVED_PAGE, "utf8");
// Long enough for the longest paced answer (the whale) to finish.
const SETTLE_MS = 3000;

export function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
}

/**
 * Opens the page in a fresh profile.
 * - stored: raw text to place under the data key before the first load.
 * - bridge: install a fake host bridge that records invoked names;
 *   "hangs" never answers exit_app (as the host, which ends the process),
 *   "rejects" refuses every name.
 * - storage: "throws" makes every localStorage access throw,
 *   "full" makes every write throw.
 * - holdLoad: keep the load event back until release() is called.
 * - viewport: { width, height } of the window, 1280 × 800 by default.
 */
export async function openConsole(browser, options = {}) {
  const context = await browser.newContext({ viewport: options.viewport ?? { width: 1280, height: 800 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });

  let release = () => {};
  const held = new Promise((resolve) => (release = resolve));
  let html = PAGE;
  if (options.holdLoad) {
    // The page's policy refuses every image: this one image is let through.
    html = html
      .replace("<body>", '<body>\n  <img src="/held.png" hidden alt="">')
      .replace("default-src 'none';", `default-src 'none'; img-src ${ORIGIN}/held.png;`);
  }
  await context.route(`${ORIGIN}/**`, async (route) => {
    const path = new URL(route.request().url()).pathname;
    if (path === "/index.html") {
      await route.fulfill({ contentType: "text/html; charset=utf-8", body: html });
    } else if (path === "/held.png") {
      await held;
      await route.fulfill({ status: 404, body: "" });
    } else {
      await route.fulfill({ status: 404, body: "" });
    }
  });

  if (options.stored !== undefined) {
    await page.addInitScript(
      ([key, value]) => {
        if (!sessionStorage.getItem("seeded")) {
          localStorage.setItem(key, value);
          sessionStorage.setItem("seeded", "1");
        }
      },
      [DATA_KEY, options.stored],
    );
  }
  if (options.storage === "throws") {
    await page.addInitScript(() => {
      Object.defineProperty(window, "localStorage", {
        get() {
          throw new DOMException("storage is disabled", "SecurityError");
        },
      });
    });
  } else if (options.storage === "full") {
    await page.addInitScript(() => {
      Storage.prototype.setItem = () => {
        throw new DOMException("quota exceeded", "QuotaExceededError");
      };
    });
  }
  if (options.bridge) {
    await page.addInitScript((mode) => {
      window.invokedCommands = [];
      window.announcements = [];
      window.hostBridge = {
        invoke(name) {
          window.invokedCommands.push(name);
          if (mode === "hangs" && name === "exit_app") return new Promise(() => {});
          return Promise.reject(new Error(`Command ${name} not found`));
        },
        announce(text) {
          if (mode === "rejects") throw new Error("the host is gone");
          window.announcements.push(text);
          // Kept by the test itself where it listens: a reload empties the page's list.
          window.reportAnnouncement?.(text);
        },
      };
    }, options.bridge);
  }

  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  const loaded = page.goto(`${ORIGIN}/index.html`, { waitUntil: options.holdLoad ? "domcontentloaded" : "load" });
  await loaded;
  return new GameConsole(page, context, errors, release);
}

export class GameConsole {
  constructor(page, context, errors, release) {
    this.page = page;
    this.context = context;
    this.errors = errors;
    this.release = release;
  }

  close() {
    return this.context.close();
  }

  lines() {
    return this.page.$$eval(LINE_SELECTOR, (elements) => elements.map((e) => e.textContent));
  }

  prompt() {
    return this.page.textContent("#beforeinput");
  }

  fieldValue() {
    return this.page.inputValue("#inputLine");
  }

  stored() {
    return this.page.evaluate((key) => localStorage.getItem(key), DATA_KEY);
  }

  tick(ms) {
    return this.page.clock.runFor(ms);
  }

  settle() {
    return this.tick(SETTLE_MS);
  }

  async submit(text) {
    await this.page.keyboard.type(text);
    await this.page.keyboard.press("Enter");
  }

  /** Submits a line, lets every paced answer finish, returns what it added. */
  async command(text) {
    const before = (await this.lines()).length;
    await this.submit(text);
    await this.settle();
    return (await this.lines()).slice(before);
  }

  /** Runs lines in turn and returns the output of the last one. */
  async commands(...texts) {
    let output = [];
    for (const text of texts) output = await this.command(text);
    return output;
  }

  async booted() {
    await this.settle();
    return this;
  }
}

/** Like openConsole, then waits for the banner to finish. */
export async function bootConsole(browser, options) {
  return (await openConsole(browser, options)).booted();
}
