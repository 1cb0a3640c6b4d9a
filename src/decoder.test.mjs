import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bootConsole, DECODER_RECORD, launchBrowser } from "./testing/page-harness.mjs";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

const downloaded = { stored: JSON.stringify(DECODER_RECORD) };

describe("decoder program", () => {
  test("the dialogue asks three questions and returns to the DOS level", async () => {
    const game = await bootConsole(browser, downloaded);
    const dialogue = [
      ["DECODER.EXE", ["Type 'd' for decoding or 'e' for encryption:"]],
      ["exit", ["Unknown choice. Type 'd' or 'e'."]],
      ["shutdown", ["Unknown choice. Type 'd' or 'e'."]],
      ["d", ["Enter DECIMAL code to decode:"]],
      ["help", ["Enter DECIMAL offset value:"]],
      ["3", ["help", ""]],
    ];
    for (const [line, reply] of dialogue) {
      assert.deepEqual(await game.command(line), [`C:\\>${line}`, ...reply], line);
      assert.equal(await game.prompt(), "C:\\>");
    }
    assert.deepEqual(await game.command("cd"), ["C:\\>cd", "cd <folder name>"]);
    await game.close();
  });

  // Each row: choice, code line, offset line, printed result.
  const cases = [
    ["d", "789", "3", "012"],
    ["e", "012", "3", "789"],
    ["D", "909", "-1", "898"],
    ["d", "789", "13", "012"],
    ["E", "0123456789", "10", "0123456789"],
    ["d", "12-34 AB", "1", "23-45 AB"],
    ["d", "12", "3abc", "45"],
    ["d", "12", "+7", "89"],
    ["d", "5", "-0", "5"],
    ["d", "12", "", "NaNNaN"],
    ["d", "12", "abc", "NaNNaN"],
    ["e", "1a2", "-", "NaNaNaN"],
    ["d", "x١2", "1", "x١3"],
    ["d", "", "5", ""],
    ["d", "789", "1000000000000000000000003", "012"],
    ["e", "012", "-1000000000000000000000007", "789"],
    ["e", "555", "99999999999999999999999999999999999999", "666"],
  ];
  test("digits shift forwards to decode and backwards to encode", async () => {
    const game = await bootConsole(browser, downloaded);
    for (const [choice, code, offset, result] of cases) {
      await game.commands("decoder", choice, code);
      assert.deepEqual(await game.command(offset), [`C:\\>${offset}`, result, ""], `${choice} ${code} by ${offset}`);
    }
    await game.close();
  });
});
