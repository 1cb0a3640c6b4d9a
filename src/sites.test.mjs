import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { bootConsole, DECODER_RECORD, launchBrowser, RULE, UNKNOWN } from "./testing/page-harness.mjs";

const CATALOGUE = [
  "deeptrace – Anti-tracking tool capable of modifying IP addresses",
  "vhsdata – Hidden data extraction tool for VHS tapes",
  "neuroscript – Brainwave programming language",
  "ghostos – Makes system operations untraceable",
  "decoder – Universal data decoder",
  "onionbrowser – Dark web browser",
  "drawer – ASCII art creation tool",
];
const NO_SUPPORT = "Hollowgate.nook no longer supports HollowgateDOS. Please install HollowgateOS 1.0.";
const NOWHERE = "This website might not be compatible with HollowgateDOS or does not exist. Please install HollowgateOS 1.0.";
const DOWNLOADED = ["……", "……", "", "Download completed successfully."];

let browser;
before(async () => (browser = await launchBrowser()));
after(() => browser.close());

async function inBrowser(options) {
  const game = await bootConsole(browser, options);
  await game.command("browser");
  return game;
}

describe("site directory", () => {
  const cases = [
    ["brw.HOLLOWGATE.nook", NO_SUPPORT],
    ["brw.nook", NOWHERE],
    ["brw.example.nook", NOWHERE],
  ];
  for (const [address, notice] of cases) {
    test(`${address} shows its notice and stays at the browser level`, async () => {
      const game = await inBrowser();
      assert.deepEqual(await game.command(address), [`web://${address}`, notice, ""]);
      assert.equal(await game.prompt(), "web://");
      assert.deepEqual(await game.command("help"), ["web://help", "recommend", "exit"]);
      await game.close();
    });
  }

  test("the whale is 30 lines of 88 full-width cells, then the browser takes the next line", async () => {
    const game = await inBrowser();
    const output = await game.command("brw.deepwhale.nook");
    // Leaving the site writes its empty line right after the first printed line.
    const whale = [output[1], ...output.slice(3, 32)];
    assert.equal(output[2], "");
    assert.equal(whale.length, 30);
    for (const line of whale) assert.match(line, /^[\u3000．，／＼＝＠［］＾｀ｏ]{88}$/u);
    assert.ok(whale.join("").includes("＠"), "the body is filled");
    assert.deepEqual(output.slice(32), ["", "it's name is emma", "cuz ever it intruduces itself then it says: emma whale"]);
    assert.equal(await game.prompt(), "web://");
    assert.deepEqual(await game.command("exit"), ["web://exit", ""]);
    assert.equal(await game.prompt(), "C:\\>");
    await game.close();
  });
});

describe("cooking assistant", () => {
  const face = (emote) => [
    "　＿＿＿＿＿＿＿　",
    "／　　　　　　　＼",
    `｜　　${emote}　　｜`,
    "＼＿＿　　　＿＿／",
    "　　｜　　　｜　　",
    "　　｜　　　｜　　",
    "　　　＼＿／　　　",
  ];
  const cases = [
    { random: 0, answer: "yes", reply: ["OK!", "", "Here's what's on your plate today:", "Strawberry Stir-Fried Stinky Tofu!", "Goodbye!"], emote: "＾＿＾" },
    { random: 0.999, answer: "YES", reply: ["OK!", "", "Here's what's on your plate today:", "Stay hungry!", "Goodbye!"], emote: "ＯｖＯ" },
    { random: 0.6, answer: "Yes", reply: ["OK!", "", "Here's what's on your plate today:", "Schrödinger’s Stew!", "Goodbye!"], emote: "￣＾￣" },
    { random: 0.4, answer: " no ", reply: ["Fine...Bye.", ""], emote: "￣ｗ￣" },
    { random: 0.7, answer: "y", reply: ["I didn't catch that...", "", "Ugh, I don't have time for this. Bye."], emote: "Ｏ。Ｏ" },
    { random: 0.2, answer: "help", reply: ["I didn't catch that...", "", "Ugh, I don't have time for this. Bye."], emote: "＾ｖ＾" },
    { random: 0.2, answer: "", reply: ["I didn't catch that...", "", "Ugh, I don't have time for this. Bye."], emote: "＾ｖ＾" },
  ];
  for (const { random, answer, reply, emote } of cases) {
    test(`a face, a question, and "${answer}" gets its reply`, async () => {
      const game = await inBrowser();
      await game.page.evaluate((value) => (Math.random = () => value), random);
      assert.deepEqual(await game.command("brw.viraruzavi.nook"), [
        "web://brw.viraruzavi.nook",
        ...face(emote),
        "",
        "Hi, I'm your viraruzavi.",
        "Do you want a suggestion? (yes/no)",
      ]);
      assert.equal(await game.prompt(), "execute:");
      assert.deepEqual(await game.command(answer), [answer, ...reply]);
      assert.equal(await game.prompt(), "web://");
      assert.deepEqual(await game.command("recommend"), ["web://recommend", ...["hollowgate", "viraruzavi", "duredud", "zivuzivirergarden", "deepwhale"].map((s) => `brw.${s}.nook`)]);
      await game.close();
    });
  }
});

describe("duredud shop", () => {
  test("the welcome text, in order", async () => {
    const game = await inBrowser();
    const rule = "-".repeat(89);
    const output = await game.command("BRW.DUREDUD.NOOK");
    assert.deepEqual(output.slice(0, 2), ["web://BRW.DUREDUD.NOOK", rule]);
    const banner = output.slice(2, 7);
    for (const line of banner) assert.equal([...line].length, 46);
    assert.equal(banner[4], "／＿／　／＿／＿／　　｜＿＼＿＿＿＿／＿／　｜＿／＿／　｜＿／＿＿＿＿＿／　／＿／　　　　　");
    assert.deepEqual(output.slice(7), [
      rule,
      "Welcome to DUREDUD. Here are our recently updated tools:",
      "",
      ...CATALOGUE,
      RULE,
      "Type 'list' to see tools, 'download <name>' to download, or 'help'.",
    ]);
    assert.equal(await game.prompt(), "execute:");
    await game.close();
  });

  // Each row: a line typed inside the shop with no decoder yet, and its reply.
  const cases = [
    ["List", [RULE, ...CATALOGUE, RULE]],
    ["HELP", ["list", "download <name>", "exit"]],
    ["download", ["download <name>"]],
    ["DOWNLOAD decoder", DOWNLOADED],
    ["download decoder now", DOWNLOADED],
    ["download Decoder", ["File does not exist."]],
    ["download  decoder", ["File does not exist."]],
    ["download deeptrace", ["File has been deleted from this website."]],
    ["download drawer", ["File has been deleted from this website."]],
    ["download duredud", ["File does not exist."]],
    ["buy decoder", [UNKNOWN]],
    ["exit", [""]],
  ];
  test("each shop command answers and the shop keeps the next line", async () => {
    for (const [line, reply] of cases) {
      const game = await inBrowser();
      await game.command("brw.duredud.nook");
      assert.deepEqual(await game.command(line), [line, ...reply], line);
      const stillInShop = line !== "exit";
      assert.equal(await game.prompt(), stillInShop ? "execute:" : "web://", line);
      assert.deepEqual(await game.command("download"), stillInShop ? ["download", "download <name>"] : ["web://download", UNKNOWN], line);
      await game.close();
    }
  });

  test("the download is saved at once, only once, and shows in dir", async () => {
    const game = await inBrowser({ stored: JSON.stringify({ unknown: "kept" }) });
    await game.command("brw.duredud.nook");
    await game.submit("download decoder");
    assert.deepEqual(JSON.parse(await game.stored()), { unknown: "kept", ...DECODER_RECORD }, "saved before the answer has printed");
    await game.settle();
    assert.deepEqual(await game.command("download decoder"), ["download decoder", "File already exist."]);
    await game.commands("exit", "exit");
    assert.ok((await game.command("dir")).includes("decoder.EXE"));
    await game.close();
  });

  test("a download from an earlier run answers that the file exists", async () => {
    const game = await inBrowser({ stored: JSON.stringify(DECODER_RECORD) });
    await game.command("brw.duredud.nook");
    assert.deepEqual(await game.command("download decoder"), ["download decoder", "File already exist."]);
    await game.close();
  });
});

describe("zivuzivirer garden", () => {
  const SECTIONS = {
    1: [
      "Cultivation Guide", RULE, "Light Requirements:", "≥6 hours direct sun daily (or sweetness declines)",
      "Watering Technique:", "\"Furrow Irrigation\" - Keep fruit off damp soil", "", "Critical Errors:",
      "1. Excess nitrogen - Leaf overgrowth, no fruit", "2. Continuous cropping disease (Rotate crops)", RULE,
    ],
    2: [
      "Flavor Laboratory", RULE,
      "Zivuzivirer + Shoyu - Umami-sweet synergy",
      "Zivuzivirer + Crème Fraîche - Fat coats acidity",
      "Zivuzivirer + Fish Sauce Foam - Salt amplifies fruit esters",
      "Zivuzivirer + Aji Amarillo - Capsaicin opens taste buds",
      "Zivuzivirer + Royal Rations - Flavor amplified",
      "Zivuzivirer + Black Pepper - Italian tradition",
      "Zivuzivirer + Balsamic - Molecular gastronomy base",
      "Zivuzivirer + Lucky O’ Milk - Boost flavor for richer taste",
      RULE,
    ],
    3: [
      "Safety Protocols", RULE, "Hollow cores ≠ Hormones (Temperature-induced)", "", "Cleaning Procedure:",
      "Rinse under running water 30sec", "Saltwater soak ≤2min (Kills insect eggs)", RULE,
    ],
  };

  test("menu, sections in any order, help, unknown lines and exit", async () => {
    const game = await inBrowser();
    assert.deepEqual(await game.command("brw.zivuzivirergarden.nook"), [
      "web://brw.zivuzivirergarden.nook", "Zivuzivirer Garden", RULE, "[Sections]", "1.Cultivation Guide",
      "2.Flavor Lab", "3.Safety Protocols", RULE, "Type '1' for Cultivation Guide,", "'2' for Flavor Lab,",
      "'3' for Safety Protocols,", "or 'help'.",
    ]);
    const dialogue = [
      [" 1 ", SECTIONS[1]],
      ["3", SECTIONS[3]],
      ["2", SECTIONS[2]],
      ["3", SECTIONS[3]],
      ["01", [UNKNOWN]],
      ["1.", [UNKNOWN]],
      ["one", [UNKNOWN]],
      ["HELP", ["1", "2", "3", "exit"]],
    ];
    for (const [line, reply] of dialogue) {
      assert.deepEqual(await game.command(line), [line, ...reply], line);
      assert.equal(await game.prompt(), "execute:");
    }
    assert.deepEqual(await game.command("Exit"), ["Exit", ""]);
    assert.equal(await game.prompt(), "web://");
    await game.close();
  });
});
