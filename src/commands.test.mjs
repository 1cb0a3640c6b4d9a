import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bootConsole, launchBrowser, RULE, UNKNOWN } from "./testing/page-harness.mjs";

const SITES = [
  "brw.hollowgate.nook",
  "brw.viraruzavi.nook",
  "brw.duredud.nook",
  "brw.zivuzivirergarden.nook",
  "brw.deepwhale.nook",
];
const HELP = ["cd <folder name>", "dir", "reboot", "shutdown", ""];

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

// Each row: lines typed in a fresh console, the output of the last one, the prompt afterwards.
const cases = [
  { lines: ["help"], output: ["C:\\>help", ...HELP], prompt: "C:\\>" },
  { lines: ["HELP"], output: ["C:\\>HELP", ...HELP], prompt: "C:\\>" },
  { lines: ["  Help  "], output: ["C:\\>  Help  ", ...HELP], prompt: "C:\\>" },
  { lines: ["help me"], output: ["C:\\>help me", UNKNOWN], prompt: "C:\\>" },
  { lines: [""], output: ["C:\\>", ""], prompt: "C:\\>" },
  { lines: ["dir"], output: ["C:\\>dir", "\\DOS", "browser.EXE", "config.SYS", "io.SYS", ""], prompt: "C:\\>" },
  { lines: ["cd"], output: ["C:\\>cd", "cd <folder name>"], prompt: "C:\\>" },
  { lines: ["cd."], output: ["C:\\>cd.", "cd <folder name>"], prompt: "C:\\>" },
  { lines: ["cdrom"], output: ["C:\\>cdrom", "cd <folder name>"], prompt: "C:\\>" },
  { lines: ["cd dos"], output: ["C:\\>cd dos", "You do not have permission to enter this folder."], prompt: "C:\\>" },
  { lines: ["CD DOS"], output: ["C:\\>CD DOS", "You do not have permission to enter this folder."], prompt: "C:\\>" },
  { lines: ["cd  dos"], output: ["C:\\>cd  dos", "You do not have permission to enter this folder."], prompt: "C:\\>" },
  { lines: ["cd \\dos"], output: ["C:\\>cd \\dos", "Unknown folder, please try again."], prompt: "C:\\>" },
  { lines: ["decoder"], output: ["C:\\>decoder", UNKNOWN], prompt: "C:\\>" },
  { lines: ["browser.com"], output: ["C:\\>browser.com", UNKNOWN], prompt: "C:\\>" },
  {
    lines: ["BROWSER.EXE"],
    output: ["C:\\>BROWSER.EXE", "Recommend Websites", RULE, ...SITES, RULE],
    prompt: "web://",
  },
  { lines: ["browser", ""], output: ["web://"], prompt: "web://" },
  { lines: ["browser", "recommend"], output: ["web://recommend", ...SITES], prompt: "web://" },
  { lines: ["browser", "HELP"], output: ["web://HELP", "recommend", "exit"], prompt: "web://" },
  { lines: ["browser", "dir"], output: ["web://dir", UNKNOWN], prompt: "web://" },
  { lines: ["browser", " Exit "], output: ["web:// Exit ", ""], prompt: "C:\\>" },
  { lines: ["browser", "exit", "help"], output: ["C:\\>help", ...HELP], prompt: "C:\\>" },
];

describe("DOS and browser levels", () => {
  for (const { lines, output, prompt } of cases) {
    test(`${JSON.stringify(lines)} answers as a console should`, async () => {
      const game = await bootConsole(browser);
      assert.deepEqual(await game.commands(...lines), output);
      assert.equal(await game.prompt(), prompt);
      await game.close();
    });
  }
});
