import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bootConsole, launchBrowser, openConsole } from "./testing/page-harness.mjs";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

const SCREENS = [
  { width: 1024, height: 768 },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
  { width: 2560, height: 1440 },
];
const VISITS = {
  whale: ["browser", "brw.deepwhale.nook"],
  shop: ["browser", "brw.duredud.nook"],
  face: ["browser", "brw.viraruzavi.nook"],
};

// Geometry of every printed line: its text, how many boxes it wraps into,
// its font size and its horizontal extent.
function measureLines(page) {
  return page.evaluate(() => {
    const terminal = document.getElementById("terminal").getBoundingClientRect();
    const lines = [...document.querySelectorAll("#terminal > div > div > div")];
    return {
      terminalRight: terminal.right,
      lines: lines.map((line) => {
        const range = document.createRange();
        range.selectNodeContents(line);
        const rows = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
        const box = range.getBoundingClientRect();
        return {
          text: line.textContent,
          picture: line.classList.contains("picture"),
          rows: rows.size,
          fontSize: parseFloat(getComputedStyle(line).fontSize),
          left: box.left,
          right: box.right,
        };
      }),
    };
  });
}

describe("pictures fit the screen", () => {
  for (const screen of SCREENS) {
    test(`at ${screen.width} × ${screen.height} no picture line wraps and every picture keeps its grid`, async () => {
      for (const [name, lines] of Object.entries(VISITS)) {
        const game = await bootConsole(browser, { viewport: screen });
        await game.commands(...lines);
        const { terminalRight, lines: measured } = await measureLines(game.page);
        const pictures = measured.filter((line) => line.picture);
        assert.ok(pictures.length >= 5, `${name}: pictures found: ${pictures.length}`);
        const cells = [...pictures[0].text].length;
        for (const line of pictures) {
          assert.equal(line.rows, 1, `${name}: a picture line wraps: ${line.text}`);
          assert.ok(line.right <= terminalRight + 0.5, `${name}: a picture line runs off the screen`);
          assert.equal(line.fontSize, pictures[0].fontSize, `${name}: one scale for the whole picture`);
          if ([...line.text].length === cells) {
            assert.ok(Math.abs(line.left - pictures[0].left) < 0.5 && Math.abs(line.right - pictures[0].right) < 0.5,
              `${name}: the cells of each line sit under those of the first`);
          }
        }
        const fits = Math.min(20, Math.floor((screen.width - 2) / cells));
        assert.equal(pictures[0].fontSize, fits, `${name}: drawn in whole pixels as large as fits, at most 20 px`);
        for (const line of measured.filter((line) => !line.picture)) assert.equal(line.fontSize, 20, `${name}: ${line.text}`);
        await game.close();
      }
    });
  }

  test("a picture keeps its lines and characters", async () => {
    const game = await bootConsole(browser, { viewport: SCREENS[0] });
    const whale = await game.commands("browser", "brw.deepwhale.nook");
    assert.equal(whale.filter((line) => /^[\u3000-\u303F\uFF00-\uFFEF]+$/.test(line)).length, 30);
    assert.ok(whale.every((line) => !line.includes("\n")));
    await game.close();
  });
});

describe("the console read aloud", () => {
  test("the output is a log that is not live, answers have a polite region of their own, the prompt names the input, and a picture is one short description", async () => {
    const game = await bootConsole(browser);
    const terminal = game.page.locator("#terminal");
    assert.equal(await terminal.getAttribute("role"), "log");
    assert.equal(await terminal.getAttribute("aria-live"), "off");
    assert.equal(await game.page.locator("#answerAnnouncer").getAttribute("aria-live"), "polite");
    assert.equal(await game.page.getByRole("textbox", { name: "C:\\>" }).count(), 1);

    await game.commands("browser", "brw.deepwhale.nook");
    assert.equal(await game.page.getByRole("textbox", { name: "web://" }).count(), 1);
    const tree = await terminal.ariaSnapshot();
    assert.match(tree, /img "picture of a whale"/);
    assert.match(tree, /it's name is emma/);
    assert.doesNotMatch(tree, /[\uFF00-\uFFEF]/, "no full-width cell reaches the reader");
    assert.equal((tree.match(/- img/g) ?? []).length, 1);

    await game.commands("brw.duredud.nook");
    assert.match(await terminal.ariaSnapshot(), /img "banner: DUREDUD"/);
    await game.commands("exit", "brw.viraruzavi.nook");
    assert.match(await terminal.ariaSnapshot(), /img "picture of the viraruzavi's face"/);
    await game.close();
  });

  test("each answer reaches the host as one announcement once the printer is quiet: without the echo, a picture by its description within it, a new prompt last", async () => {
    const game = await bootConsole(browser, { bridge: "records" });
    const announcements = () => game.page.evaluate(() => window.announcements);
    assert.deepEqual(await announcements(), ["HollowgateDOS\nType 'help' to get assistance."]);

    const printed = (await game.lines()).length;
    await game.submit("help");
    await game.tick(100);
    assert.equal((await announcements()).length, 1, "nothing is told while the answer prints");
    await game.settle();
    const [echo, ...help] = (await game.lines()).slice(printed);
    assert.equal(echo, "C:\\>help");
    assert.deepEqual((await announcements()).slice(1), [help.filter((line) => line.trim() !== "").join("\n")]);

    await game.command("browser");
    const browsing = (await announcements()).at(-1).split("\n");
    assert.deepEqual([browsing[0], browsing.at(-1)], ["Recommend Websites", "web://"]);
    assert.ok(browsing.includes("brw.deepwhale.nook"), browsing.join("|"));

    // A picture's lines are printed too: the answer is told once, after them.
    const before = (await announcements()).length;
    await game.command("brw.deepwhale.nook");
    const told = (await announcements()).slice(before);
    assert.equal(told.length, 1, JSON.stringify(told));
    const whale = told[0];
    assert.match(whale, /^picture of a whale\n/m);
    assert.match(whale, /it's name is emma/);
    assert.doesNotMatch(whale, /[\u3000-\u303F\uFF00-\uFFEF]/, "no full-width cell is told");
    assert.doesNotMatch(whale, /brw\.deepwhale\.nook/, "the echo is not told");

    await game.command("xyz");
    await game.command("xyz");
    assert.deepEqual((await announcements()).slice(-2), Array(2).fill("Unknown command. Type 'help' to get assistance."));
    assert.deepEqual(game.errors, []);
    await game.close();
  });

  // Windows' readers follow the page's own live region: without a host
  // that tells readers itself, each answer is put there, as one new element.
  test("without a host that tells readers, each answer reaches the page's live region whole and once, in order, without the echo; with one, the region stays empty", async () => {
    for (const bridge of [undefined, "records"]) {
      const game = await bootConsole(browser, { bridge });
      await game.page.evaluate(() => {
        const region = document.getElementById("answerAnnouncer");
        window.liveTold = [...region.children].map((told) => told.textContent);
        new MutationObserver((changes) => {
          for (const change of changes) window.liveTold.push(...[...change.addedNodes].map((told) => told.textContent));
        }).observe(region, { childList: true, subtree: true, characterData: true });
      });
      await game.commands("help", "xyz", "xyz", "browser", "brw.deepwhale.nook");
      const liveTold = await game.page.evaluate(() => window.liveTold);
      if (bridge) {
        assert.deepEqual(liveTold, [], "told by the host alone");
      } else {
        assert.equal(liveTold.length, 6, JSON.stringify(liveTold));
        assert.equal(liveTold[0], "HollowgateDOS\nType 'help' to get assistance.");
        assert.match(liveTold[1], /^cd <folder name>\ndir\nreboot\nshutdown$/);
        assert.deepEqual(liveTold.slice(2, 4), Array(2).fill("Unknown command. Type 'help' to get assistance."));
        assert.match(liveTold[4], /^Recommend Websites\n[\s\S]*\nweb:\/\/$/);
        assert.match(liveTold[5], /^picture of a whale\n/);
        assert.ok(!liveTold.some((told) => /C:\\>|web:\/\/brw|[\uFF00-\uFFEF]/.test(told.replace(/\nweb:\/\/$/, ""))), "no echo, no full-width cell");
        assert.equal(await game.page.locator("#answerAnnouncer > *").count(), 1, "one answer at a time");
      }
      await game.close();
    }
  });

  // Nothing is told in the second after a load, and an answer is told once
  // the printer has been quiet a while: a page that goes meanwhile would lose it.
  test("what is still waiting to be told when the page goes is told first: a reboot or a shutdown soon after the load, a reboot while the banner prints", async () => {
    const BANNER_TOLD = "HollowgateDOS\nType 'help' to get assistance.";
    const cases = [
      { what: "a reboot right after the banner", after: 300, typed: "reboot", gone: "reload", told: [`${BANNER_TOLD}\n...`] },
      { what: "a reboot while the banner prints", after: 60, typed: "reboot", gone: "reload", told: ["HollowgateDOS\n...\nType 'help' to get assistance."] },
      { what: "a shutdown right after the banner", after: 300, typed: "shutdown", gone: "exit_app", told: [`${BANNER_TOLD}\nShutting down...`] },
    ];
    for (const { what, after, typed, gone, told } of cases) {
      const game = await openConsole(browser, { bridge: "hangs" });
      const heard = [];
      await game.page.exposeFunction("reportAnnouncement", (text) => heard.push(text));
      await game.tick(after);
      await game.submit(typed);
      await game.tick(499);
      assert.deepEqual(heard, [], `${what}: nothing told yet`);
      const reloaded = gone === "reload" ? game.page.waitForEvent("framenavigated") : null;
      await game.tick(1);
      if (reloaded) await reloaded;
      else assert.deepEqual(await game.page.evaluate(() => window.invokedCommands), ["exit_app"], what);
      assert.deepEqual(heard, told, what);
      await game.close();
    }
  });

  test("a host that refuses announcements, or has none to take, lets no error escape", async () => {
    for (const bridge of ["rejects", undefined]) {
      const game = await bootConsole(browser, { bridge });
      await game.commands("help", "browser", "brw.deepwhale.nook");
      assert.deepEqual(game.errors, [], `bridge: ${bridge}`);
      await game.close();
    }
  });

  // A reader picks its voice by the language of what it reads: English
  // lines in a Chinese voice are hard to follow.
  test("what a reader reads is marked English, while the document keeps its language and title", async () => {
    const game = await bootConsole(browser);
    await game.commands("help", "browser", "brw.deepwhale.nook");
    const languages = await game.page.evaluate(() => {
      const languageOf = (element) => element.closest("[lang]")?.getAttribute("lang");
      const read = [
        document.querySelector("h1"),
        document.getElementById("beforeinput"),
        document.getElementById("inputLine"),
        ...document.querySelectorAll("#terminal > div > div > div"),
      ];
      return {
        document: document.documentElement.lang,
        title: document.title,
        read: [...new Set(read.map(languageOf))],
        lines: read.length,
      };
    });
    assert.equal(languages.document, "zh");
    assert.equal(languages.title, "HollowgateDOS（伪 DOS 页面示例）");
    assert.ok(languages.lines > 40, `${languages.lines} elements read`);
    assert.deepEqual(languages.read, ["en"]);
    await game.close();
  });
});
