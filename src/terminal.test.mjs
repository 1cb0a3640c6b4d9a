import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { bootConsole, DECODER_RECORD, launchBrowser, LINE_SELECTOR, openConsole } from "./testing/page-harness.mjs";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

describe("screen and paced printer", () => {
  test("the banner is printed one line every 50 ms after the load event", async () => {
    const game = await openConsole(browser);
    const banner = ["", "HollowgateDOS", "", "Type 'help' to get assistance."];
    for (let shown = 1; shown <= banner.length; shown++) {
      assert.deepEqual(await game.lines(), banner.slice(0, shown));
      await game.tick(49);
      assert.equal((await game.lines()).length, shown);
      await game.tick(1);
    }
    assert.equal(await game.prompt(), "C:\\>");
    assert.equal(await game.page.title(), "HollowgateDOS（伪 DOS 页面示例）");
    await game.close();
  });

  test("empty lines take no space and text lines do", async () => {
    const game = await bootConsole(browser);
    const heights = await game.page.$$eval(LINE_SELECTOR, (lines) => lines.map((l) => l.offsetHeight));
    assert.equal(heights[0], 0);
    assert.equal(heights[2], 0);
    assert.ok(heights[1] > 0 && heights[3] > 0);
    await game.close();
  });

  test("two answers printed at once interleave line by line", async () => {
    const game = await bootConsole(browser);
    const before = (await game.lines()).length;
    await game.submit("help");
    await game.submit("dir");
    assert.deepEqual((await game.lines()).slice(before), ["C:\\>help", "cd <folder name>", "C:\\>dir", "\\DOS"]);
    await game.settle();
    assert.deepEqual((await game.lines()).slice(before + 4), [
      "dir", "browser.EXE", "reboot", "config.SYS", "shutdown", "io.SYS", "", "",
    ]);
    await game.close();
  });

  test("a long output keeps every line in order and the newest in view", async () => {
    const game = await bootConsole(browser);
    const count = 64 * 64 + 100;
    await game.page.evaluate((n) => {
      for (let i = 0; i < n; i++) writeImmediate(`line ${i}`);
    }, count);
    await game.tick(20); // the output scrolls on the next frame
    const lines = await game.lines();
    assert.deepEqual(lines.slice(4), Array.from({ length: count }, (_, i) => `line ${i}`));
    const view = await game.page.evaluate((selector) => {
      const terminal = document.getElementById("terminal");
      const newest = [...document.querySelectorAll(selector)].at(-1).getBoundingClientRect();
      const area = terminal.getBoundingClientRect();
      const tops = [...document.querySelectorAll(selector)].slice(-3).map((line) => line.getBoundingClientRect().top);
      return { inView: newest.bottom <= area.bottom + 1 && newest.top >= area.top, tops };
    }, LINE_SELECTOR);
    assert.ok(view.inView);
    assert.ok(view.tops[0] < view.tops[1] && view.tops[1] < view.tops[2], "lines stack one under another");
    await game.close();
  });

  test("printed text is never read as mark-up and long lines wrap at the bottom of the output", async () => {
    const game = await bootConsole(browser);
    const markup = "<b>bold</b>" + "x".repeat(300);
    await game.command(markup);
    for (let i = 0; i < 10; i++) await game.command("help");
    const view = await game.page.evaluate((selector) => {
      const terminal = document.getElementById("terminal");
      const lines = [...document.querySelectorAll(selector)];
      const echo = lines.find((line) => line.textContent.includes("<b>"));
      return {
        bold: terminal.querySelectorAll("b").length,
        echoHeight: echo.offsetHeight,
        lineHeight: lines[1].offsetHeight,
        atBottom: terminal.scrollTop + terminal.clientHeight >= terminal.scrollHeight - 1,
        scrolled: terminal.scrollTop > 0,
      };
    }, LINE_SELECTOR);
    assert.equal(view.bold, 0);
    assert.ok(view.echoHeight > view.lineHeight, "a long line wraps");
    assert.ok(view.scrolled && view.atBottom, "the newest line is in view");
    await game.close();
  });
});

describe("the output's width", () => {
  const outputWidth = (game) => game.page.$eval("#terminal", (terminal) => terminal.getBoundingClientRect().width);

  test("the output is as wide as its longest line, and a longer one still wraps at the window's edge", async () => {
    const game = await bootConsole(browser);
    const window = game.page.viewportSize().width;
    const banner = await outputWidth(game);
    assert.ok(banner > 0 && banner < window / 2, `the banner's output is ${banner} px of ${window}`);
    await game.command("x".repeat(40));
    assert.ok((await outputWidth(game)) > banner, "a longer line widens it");
    await game.command("yes ".repeat(100));
    assert.equal(await outputWidth(game), window);
    const echo = await game.page.$$eval(LINE_SELECTOR, (lines) => lines.find((line) => line.textContent.includes("yes yes")).offsetHeight);
    const line = await game.page.$$eval(LINE_SELECTOR, (lines) => lines[1].offsetHeight);
    assert.ok(echo > line, "the long line wraps");
    await game.close();
  });

  test("the wheel scrolls the output, beside its lines too", async () => {
    const game = await bootConsole(browser);
    await game.page.evaluate(() => {
      for (let i = 0; i < 200; i++) writeImmediate(`line ${i}`);
    });
    await game.tick(20);
    const scrollTop = () => game.page.$eval("#terminal", (terminal) => terminal.scrollTop);
    const { width } = game.page.viewportSize();
    const bottom = await scrollTop();
    assert.ok(bottom > 0);
    // The page's clock is held; the wheel scrolls on the browser's own.
    const scrolledTo = async (check) => {
      for (let tries = 0; tries < 40 && !check(await scrollTop()); tries++) await new Promise((resolve) => setTimeout(resolve, 50));
      return scrollTop();
    };
    for (const [where, x] of [["beside the lines", width - 20], ["over the lines", 20]]) {
      const before = await scrollTop();
      await game.page.mouse.move(x, 200);
      await game.page.mouse.wheel(0, -200);
      assert.ok((await scrolledTo((top) => top < before)) < before, where);
    }
    await game.page.mouse.move(width - 20, 200);
    await game.page.mouse.wheel(0, 10000);
    assert.equal(await scrolledTo((top) => top === bottom), bottom, "back to the newest line");
    await game.close();
  });
});

describe("input line", () => {
  test("the history walks with the arrow keys and keeps trimmed, non-empty lines", async () => {
    const game = await bootConsole(browser);
    for (const line of ["  dir  ", "help", "", "cd dos"]) await game.command(line);
    const walk = [
      ["ArrowUp", "cd dos"],
      ["ArrowUp", "help"],
      ["ArrowUp", "dir"],
      ["ArrowUp", "dir"],
      ["ArrowDown", "help"],
      ["Control+ArrowDown", "cd dos"],
      ["ArrowDown", ""],
      ["ArrowDown", ""],
      ["Control+ArrowUp", "cd dos"],
      ["ArrowUp", "help"],
    ];
    for (const [key, expected] of walk) {
      await game.page.keyboard.press(key);
      assert.equal(await game.fieldValue(), expected, `after ${key}`);
      const caret = await game.page.$eval("#inputLine", (f) => [f.selectionStart, f.selectionEnd]);
      assert.deepEqual(caret, [expected.length, expected.length], `caret after ${key}`);
    }
    await game.close();
  });

  test("an empty submit after recalling an entry leaves the cursor on it", async () => {
    const game = await bootConsole(browser);
    for (const line of ["dir", "help", "cd dos"]) await game.command(line);
    await game.page.keyboard.press("ArrowUp");
    await game.page.keyboard.press("ArrowUp");
    assert.equal(await game.fieldValue(), "help");
    for (let i = 0; i < "help".length; i++) await game.page.keyboard.press("Backspace");
    assert.deepEqual(await game.command(""), ["C:\\>", ""]);
    await game.page.keyboard.press("ArrowUp");
    assert.equal(await game.fieldValue(), "dir");
    await game.close();
  });

  test("the arrow keys do nothing while the history is empty", async () => {
    const game = await bootConsole(browser);
    await game.page.keyboard.type("abc");
    await game.page.keyboard.press("ArrowLeft");
    await game.page.keyboard.press("ArrowUp");
    await game.page.keyboard.press("ArrowDown");
    assert.equal(await game.fieldValue(), "abc");
    assert.equal(await game.page.$eval("#inputLine", (f) => f.selectionStart), 2);
    await game.close();
  });

  test("the key filter cancels the browser's own keys and passes typing keys", async () => {
    const game = await bootConsole(browser);
    await game.page.evaluate(() => {
      window.keyResults = [];
      window.addEventListener("keydown", (e) => window.keyResults.push([e.key, e.defaultPrevented]));
    });
    const cases = [
      ["F1", true], ["F5", true], ["F12", true], ["Escape", true], ["Tab", true],
      ["Insert", true], ["Delete", true], ["Pause", true],
      ["Control+a", true], ["Control+v", true], ["Alt+ArrowLeft", true], ["Meta+a", true],
      ["f", false], ["Shift+F", false], ["Backspace", false], ["ArrowLeft", false],
      ["Home", false], ["End", false], ["x", false],
    ];
    const observed = [];
    for (const [combo] of cases) {
      await game.page.evaluate(() => (window.keyResults = []));
      await game.page.keyboard.press(combo);
      const [, prevented] = await game.page.evaluate(() => window.keyResults.at(-1));
      observed.push([combo, prevented]);
    }
    assert.deepEqual(observed, cases);
    await game.close();
  });

  // Windows represents AltGr as Ctrl and Alt held together, which older
  // engines pass on; newer ones report the AltGraph modifier instead. Neither
  // tells a US layout's Ctrl+Alt+Q from a German AltGr+Q (@). Chromium on
  // Linux inserts no text while Ctrl is held, so what the page did with each
  // key press is read.
  test("characters typed with AltGr pass the key filter and shortcuts stay cancelled", async () => {
    const game = await bootConsole(browser);
    // Key presses as the browser process delivers them (modifiers: Alt 1, Ctrl 2, Meta 4, Shift 8).
    const cdp = await game.context.newCDPSession(game.page);
    await game.page.evaluate(() => {
      window.keyResults = [];
      window.addEventListener("keydown", (e) => window.keyResults.push(e.defaultPrevented));
    });
    const CTRL_ALT = 3;
    const delivered = [
      // German AltGr+ß, AltGr+Q, AltGr+7, AltGr+E, AltGr+<; Polish AltGr+A; French AltGr+3; US Ctrl+Alt+Q.
      [{ key: "\\", code: "Minus", modifiers: CTRL_ALT }, false],
      [{ key: "@", code: "KeyQ", modifiers: CTRL_ALT }, false],
      [{ key: "{", code: "Digit7", modifiers: CTRL_ALT }, false],
      [{ key: "€", code: "KeyE", modifiers: CTRL_ALT }, false],
      [{ key: "|", code: "IntlBackslash", modifiers: CTRL_ALT }, false],
      [{ key: "ą", code: "KeyA", modifiers: CTRL_ALT }, false],
      [{ key: "Ą", code: "KeyA", modifiers: CTRL_ALT | 8 }, false],
      [{ key: "#", code: "Digit3", modifiers: CTRL_ALT }, false],
      [{ key: "q", code: "KeyQ", modifiers: CTRL_ALT }, false],
      // Hungarian AltGr+3 starts ^ (a dead key); Ctrl alone on a dead key is no character.
      [{ key: "Dead", code: "Digit3", modifiers: CTRL_ALT }, false],
      [{ key: "Dead", code: "Equal", modifiers: 2 }, true],
      [{ key: "Dead", code: "Digit3", modifiers: CTRL_ALT | 4 }, true],
      [{ key: "r", code: "KeyR", modifiers: 2 }, true],
      [{ key: "w", code: "KeyW", modifiers: 2 }, true],
      [{ key: "\\", code: "Backslash", modifiers: 2 }, true],
      [{ key: "d", code: "KeyD", modifiers: 1 }, true],
      [{ key: "ArrowLeft", code: "ArrowLeft", modifiers: 1 }, true],
      [{ key: "F5", code: "F5", modifiers: 0 }, true],
      [{ key: "Delete", code: "Delete", modifiers: CTRL_ALT }, true],
      [{ key: "ArrowLeft", code: "ArrowLeft", modifiers: CTRL_ALT }, true],
      [{ key: "\\", code: "Minus", modifiers: CTRL_ALT | 4 }, true],
    ];
    const observed = [];
    for (const [press] of delivered) {
      await game.page.evaluate(() => (window.keyResults = []));
      await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...press });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...press });
      observed.push([press, await game.page.evaluate(() => window.keyResults.at(-1))]);
    }
    assert.deepEqual(observed, delivered);

    // The AltGraph modifier cannot be sent as a real key press here: the event is made in the page.
    const pressed = (init) =>
      game.page.evaluate((init) => {
        const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
        document.getElementById("inputLine").dispatchEvent(event);
        return event.defaultPrevented;
      }, init);
    const altGraphPresses = [
      [{ key: "\\", modifierAltGraph: true }, false],
      [{ key: "~", modifierAltGraph: true, ctrlKey: true, altKey: true }, false],
      [{ key: "ł", modifierAltGraph: true, ctrlKey: true, altKey: true, shiftKey: true }, false],
      [{ key: "Dead", modifierAltGraph: true }, false],
      [{ key: "F4", modifierAltGraph: true, altKey: true }, true],
      [{ key: "Delete", modifierAltGraph: true, ctrlKey: true, altKey: true }, true],
      [{ key: "a", modifierAltGraph: true, metaKey: true }, true],
    ];
    const altGraphObserved = [];
    for (const [init] of altGraphPresses) altGraphObserved.push([init, await pressed(init)]);
    assert.deepEqual(altGraphObserved, altGraphPresses);
    await game.close();
  });

  test("Delete does not delete and Backspace does", async () => {
    const game = await bootConsole(browser);
    await game.page.keyboard.type("abc");
    await game.page.keyboard.press("Home");
    await game.page.keyboard.press("Delete");
    assert.equal(await game.fieldValue(), "abc");
    await game.page.keyboard.press("End");
    await game.page.keyboard.press("Backspace");
    assert.equal(await game.fieldValue(), "ab");
    await game.close();
  });

  test("Backspace that empties the field leaves it empty and typing goes on", async () => {
    const game = await bootConsole(browser);
    const state = () =>
      game.page.evaluate(() => {
        const field = document.getElementById("inputLine");
        return { value: field.value, caret: [field.selectionStart, field.selectionEnd], focused: document.activeElement === field };
      });
    // Typed text, then how much of it is selected before Backspace.
    const cases = [
      ["a", null, ""],
      ["xyz", [0, 3], ""],
      ["xyz", [1, 3], "x"],
      ["xyz", null, "xy"],
      ["😀", null, ""],
      // An accent typed apart from its letter is taken away alone, as the engine does.
      ["e\u0301", null, "e"],
    ];
    for (const [typed, selected, left] of cases) {
      await game.page.keyboard.insertText(typed);
      if (selected) await game.page.$eval("#inputLine", (f, [start, end]) => f.setSelectionRange(start, end), selected);
      await game.page.keyboard.press("Backspace");
      assert.deepEqual(await state(), { value: left, caret: [left.length, left.length], focused: true }, `${typed} ${selected}`);
      await game.page.keyboard.type("q");
      assert.equal(await game.fieldValue(), `${left}q`, `typing after ${typed} ${selected}`);
      await game.page.$eval("#inputLine", (f) => (f.value = ""));
    }
    await game.close();
  });

  test("Enter with Ctrl, Alt or Shift still submits", async () => {
    const game = await bootConsole(browser);
    for (const modifier of ["Control", "Alt", "Shift"]) {
      const before = (await game.lines()).length;
      await game.page.keyboard.type("help me");
      await game.page.keyboard.press(`${modifier}+Enter`);
      await game.settle();
      assert.deepEqual((await game.lines()).slice(before), ["C:\\>help me", "Unknown command. Type 'help' to get assistance."], modifier);
      assert.equal(await game.fieldValue(), "");
    }
    await game.close();
  });

  test("the focus keeper holds the field and selects its text", async () => {
    const game = await bootConsole(browser);
    const focusState = () =>
      game.page.evaluate(() => {
        const field = document.getElementById("inputLine");
        return [document.activeElement === field, field.selectionStart, field.selectionEnd];
      });
    await game.page.keyboard.type("abc");
    await game.page.mouse.click(400, 200);
    assert.deepEqual(await focusState(), [true, 0, 3]);
    await game.page.keyboard.type("x");
    assert.equal(await game.fieldValue(), "x");

    await game.page.evaluate(() => document.getElementById("inputLine").blur());
    await game.tick(1);
    assert.deepEqual(await focusState(), [true, 0, 1]);

    // A drag across the banner's title selects none of it, during the drag or after.
    const title = await game.page.locator(LINE_SELECTOR).nth(1).boundingBox();
    const selection = () => game.page.evaluate(() => String(window.getSelection()));
    await game.page.mouse.move(title.x + 1, title.y + title.height / 2);
    await game.page.mouse.down();
    await game.page.mouse.move(title.x + title.width - 1, title.y + title.height / 2, { steps: 5 });
    const duringDrag = await selection();
    await game.page.mouse.up();
    assert.deepEqual([duringDrag, await selection()], ["x", "x"], "no output text can be selected");
    await game.close();
  });
});

describe("shutdown and reboot", () => {
  test("shutdown prints, closes the console and calls exit_app 500 ms later", async () => {
    const game = await bootConsole(browser, { bridge: "hangs" });
    const before = (await game.lines()).length;
    await game.submit("shutdown");
    assert.equal(await game.page.$eval("#inputLine", (f) => f.disabled), true);
    await game.tick(499);
    assert.deepEqual(await game.page.evaluate(() => window.invokedCommands), []);
    await game.tick(1);
    assert.deepEqual(await game.page.evaluate(() => window.invokedCommands), ["exit_app"]);
    await game.page.keyboard.type("help");
    await game.page.keyboard.press("Enter");
    await game.settle();
    assert.deepEqual((await game.lines()).slice(before), ["C:\\>shutdown", "Shutting down..."]);
    assert.deepEqual(game.errors, []);
    await game.close();
  });

  test("shutdown lets no error escape, with a refusing bridge or none", async () => {
    for (const bridge of ["rejects", undefined]) {
      const game = await bootConsole(browser, { bridge });
      const output = await game.command("SHUTDOWN");
      assert.deepEqual(output, ["C:\\>SHUTDOWN", "Shutting down..."]);
      await game.settle();
      assert.deepEqual(game.errors, [], `bridge: ${bridge}`);
      await game.close();
    }
  });

  test("reboot reloads the page: new banner, empty history, record kept", async () => {
    const game = await bootConsole(browser, { stored: JSON.stringify(DECODER_RECORD) });
    await game.commands("browser", "exit");
    await game.submit("reboot");
    assert.deepEqual((await game.lines()).slice(-2), ["C:\\>reboot", "..."]);
    assert.equal(await game.page.$eval("#inputLine", (f) => f.disabled), true);
    await game.tick(499);
    assert.equal((await game.lines()).at(-1), "...");
    const reloaded = game.page.waitForEvent("load");
    await game.tick(1);
    await reloaded;
    await game.settle();
    assert.deepEqual(await game.lines(), ["", "HollowgateDOS", "", "Type 'help' to get assistance."]);
    await game.page.keyboard.press("ArrowUp");
    assert.equal(await game.fieldValue(), "");
    assert.ok((await game.command("dir")).includes("decoder.EXE"));
    await game.close();
  });
});

describe("the page's structure for assistive technology", () => {
  const AXE = readFileSync(new URL("../node_modules/axe-core/axe.min.js", import.meta.url), "utf8");

  test("axe-core finds no violation at the prompt, in the browser with a picture, and inside a site", async () => {
    const game = await bootConsole(browser);
    await game.page.evaluate(AXE);
    const violations = async () => {
      // axe waits on timers of its own, which the page's paused clock would hold.
      const running = game.page.evaluate(async () =>
        (await window.axe.run(document)).violations.map(({ id, impact, nodes }) => ({ id, impact, nodes: nodes.map((n) => n.target.join(" ")) })),
      );
      await game.tick(1000);
      return running;
    };
    assert.deepEqual(await violations(), [], "at the prompt");
    await game.commands("help", "browser", "brw.deepwhale.nook");
    assert.deepEqual(await violations(), [], "in the browser, after the whale");
    await game.command("brw.duredud.nook");
    assert.equal(await game.prompt(), "execute:");
    assert.deepEqual(await violations(), [], "inside a site");
    await game.close();
  });

  test("the landmark and the heading draw nothing", async () => {
    const game = await bootConsole(browser);
    await game.commands("help", "browser", "brw.deepwhale.nook");
    const withLandmarks = await game.page.screenshot();
    const heading = await game.page.evaluate(() => {
      const main = document.querySelector("main");
      const heading = main.querySelector("h1");
      const output = document.getElementById("terminal");
      const scrolled = output.scrollTop;
      heading.remove();
      main.replaceWith(...main.children);
      // Taken out of the document and put back, the output forgets how far it was scrolled.
      output.scrollTop = scrolled;
      return heading.textContent;
    });
    assert.equal(heading, "HollowgateDOS");
    assert.ok(withLandmarks.equals(await game.page.screenshot()), "the console looks different without its landmark and heading");
    await game.close();
  });
});

describe("console faces", () => {
  test("both faces load from the system and full-width art keeps a grid of two half cells", async () => {
    const game = await bootConsole(browser);
    const measured = await game.page.evaluate(async () => {
      const loaded = {};
      for (const family of ["clacon", "Pixel"]) {
        const faces = await document.fonts.load(`20px "${family}"`, "＠");
        loaded[family] = faces.map((face) => face.status);
      }
      const widthOf = (text) => {
        const span = document.createElement("span");
        span.textContent = text;
        document.getElementById("terminal").appendChild(span);
        const width = span.getBoundingClientRect().width;
        span.remove();
        return width;
      };
      const halfCell = widthOf("0".repeat(20)) / 20;
      const artCharacters = [..."\u3000．，／＼＝＠［］＾｀ｏ＿｜＜￣ｖｗＯ。"];
      const cells = Object.fromEntries(artCharacters.map((ch) => [ch, widthOf(ch.repeat(10)) / 10 / halfCell]));
      return { loaded, cells };
    });
    assert.deepEqual(measured.loaded, { clacon: ["loaded"], Pixel: ["loaded"] });
    for (const [ch, cells] of Object.entries(measured.cells)) {
      assert.ok(Math.abs(cells - 2) < 0.001, `${ch} is ${cells} half cells wide`);
    }
    await game.close();
  });
});
