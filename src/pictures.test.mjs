import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bootConsole, launchBrowser } from "./testing/page-harness.mjs";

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
  test("the output is a polite log, the prompt names the input, and a picture is one short description", async () => {
    const game = await bootConsole(browser);
    const terminal = game.page.locator("#terminal");
    assert.equal(await terminal.getAttribute("role"), "log");
    assert.equal(await terminal.getAttribute("aria-live"), "polite");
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
