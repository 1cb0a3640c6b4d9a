import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bootConsole, DECODER_RECORD, launchBrowser, openConsole } from "./testing/page-harness.mjs";

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

async function download(game) {
  await game.commands("browser", "brw.duredud.nook", "download decoder", "exit", "exit");
}

const listsDecoder = async (game) => (await game.command("dir")).includes("decoder.EXE");

describe("player record", () => {
  // Each row: what storage holds at start, whether dir lists the decoder,
  // and the record expected after a download.
  const cases = [
    [undefined, false, DECODER_RECORD],
    ["plain text", false, DECODER_RECORD],
    ["null", false, DECODER_RECORD],
    ["[1,2]", false, DECODER_RECORD],
    ["5", false, DECODER_RECORD],
    ['"a string"', false, DECODER_RECORD],
    ['{"BR6NROWZ9OPV2YJU7LYUN9FFE":"gqxll"}', false, DECODER_RECORD],
    ['{"other":{"deep":[1]}}', false, { other: { deep: [1] }, ...DECODER_RECORD }],
    [JSON.stringify(DECODER_RECORD), true, DECODER_RECORD],
  ];
  for (const [stored, listed, afterDownload] of cases) {
    test(`stored ${stored ?? "nothing"}: the console plays and the next save writes an object`, async () => {
      const game = await bootConsole(browser, { stored });
      assert.equal(await listsDecoder(game), listed);
      await download(game);
      assert.ok(await listsDecoder(game));
      assert.deepEqual(JSON.parse(await game.stored()), afterDownload);
      assert.deepEqual(game.errors, []);
      await game.close();
    });
  }

  for (const storage of ["throws", "full"]) {
    test(`storage that ${storage === "full" ? "refuses writes" : "throws"} does not stop the console`, async () => {
      const game = await bootConsole(browser, { storage, stored: undefined });
      assert.deepEqual((await game.lines()).at(-1), "Type 'help' to get assistance.");
      assert.equal(await listsDecoder(game), false);
      await download(game);
      assert.equal(await listsDecoder(game), true, "the download holds for this session");
      assert.deepEqual(game.errors, []);
      await game.close();
    });
  }

  test("a line typed before the load event sees the stored record", async () => {
    const game = await openConsole(browser, { holdLoad: true, stored: JSON.stringify({ ...DECODER_RECORD, keep: "me" }) });
    assert.deepEqual(await game.lines(), [], "the banner waits for the load event");
    assert.deepEqual(await game.command("dir"), ["C:\\>dir", "\\DOS", "browser.EXE", "config.SYS", "decoder.EXE", "io.SYS", ""]);
    const loaded = game.page.waitForEvent("load");
    game.release();
    await loaded;
    await game.settle();
    assert.deepEqual((await game.lines()).slice(-4), ["", "HollowgateDOS", "", "Type 'help' to get assistance."]);
    await game.close();
  });

  test("a download before the load event keeps what the record held", async () => {
    const game = await openConsole(browser, { holdLoad: true, stored: JSON.stringify({ keep: "me" }) });
    await download(game);
    assert.deepEqual(JSON.parse(await game.stored()), { keep: "me", ...DECODER_RECORD });
    game.release();
    await game.close();
  });
});
