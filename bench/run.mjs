// Measures the game against the floor (floor_viewer, the least WebKitGTK viewer
// of the same page) and prints one table: start-up, memory, cost of a printed
// line, page serving.
// Usage: [BENCH_SMOKE=1] node bench/run.mjs [runs]   (bench/run.sh builds what
// it needs first; BENCH_SMOKE=1: one run of small workloads, to see that the
// table still comes out, as the test run does: its figures mean nothing)
import { execFile } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { promisify } from "node:util";
import { setTimeout as sleep } from "node:timers/promises";
import { DesktopSession } from "../testing/desktop-session.mjs";
import { launchBrowser } from "../src/testing/page-harness.mjs";

const run = promisify(execFile);
const root = new URL("..", import.meta.url).pathname;
const BENCH_BIN = `${root}build-bench/bench`;
// The page as the host serves it, its console faces inside.
const PAGE = `${root}build-bench/page/index.html`;
const PAGE_COST_SCRIPT = readFileSync(`${root}bench/page-cost.js`, "utf8");
const SMOKE = process.env.BENCH_SMOKE === "1";
const RUNS = SMOKE ? 1 : Number(process.argv[2] ?? 5);
const WHALE_LINES = 34; // printed by one visit to the whale, its leaving line included
// How many lines the console holds for each printed line's cost, and for the memory after printing.
const PAGE_SIZES = SMOKE ? ["100", "200", "400"] : ["1000", "10000", "100000"];
const PAGE_COST_SIZES = JSON.stringify(PAGE_SIZES.map(Number));
const MEMORY_LINES = SMOKE ? 200 : 10000;
// Whale visits measured at each size.
const MEASURED_VISITS = SMOKE ? 2 : 20;

// Each a command line for a session: the floor keeps its profile in a fresh
// folder, as the game does in the session's fresh data folders.
const programs = {
  game: () => [`${root}build-bench/host/gtk/hollowgatedos`],
  floor: (session) => [`${BENCH_BIN}/floor_viewer`, PAGE, session.freshProfile()],
};

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

// ---- processes ----

function processTable() {
  const table = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      table.set(Number(entry), { ppid: Number(fields[1]), cpuTicks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // The process ended while being read.
    }
  }
  return table;
}

function processTree(pid) {
  const table = processTable();
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) {
    for (const [child, { ppid }] of table) if (ppid === tree[i]) tree.push(child);
  }
  return { pids: tree, table };
}

function statusKb(pid, field) {
  try {
    const match = readFileSync(`/proc/${pid}/status`, "utf8").match(new RegExp(`^${field}:\\s+(\\d+) kB`, "m"));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

function memory(pid) {
  const { pids } = processTree(pid);
  return {
    peakMb: statusKb(pid, "VmHWM") / 1024,
    totalMb: pids.reduce((sum, p) => sum + statusKb(p, "VmRSS"), 0) / 1024,
  };
}

function cpuMs(pid) {
  const { pids, table } = processTree(pid);
  const ticks = pids.reduce((sum, p) => sum + (table.get(p)?.cpuTicks ?? 0), 0);
  return (ticks * 1000) / 100; // USER_HZ
}

// Waits until the program and its WebKit processes use under 5 % of a core:
// key presses sent faster than the page takes them are still being worked off.
async function quiet(pid) {
  let calm = 0;
  while (calm < 2) {
    const before = cpuMs(pid);
    await sleep(500);
    calm = cpuMs(pid) - before < 25 ? calm + 1 : 0;
  }
}

// ---- player actions ----

async function visitWhale(session, visits) {
  await session.type("browser");
  await session.type("brw.deepwhale.nook");
  for (let done = 1; done < visits; done += 200) {
    const keys = Array.from({ length: Math.min(200, visits - done) }, () => ["Up", "Return"]).flat();
    await session.x("xdotool", "key", "--delay", "1", ...keys);
  }
  await sleep(2500); // the last visit's 34 lines take 1.7 s
}

async function withSession(body) {
  const session = await DesktopSession.start();
  try {
    return await body(session);
  } finally {
    await session.stop();
  }
}

async function startedProgram(session, name) {
  const [program, ...args] = programs[name](session);
  const started = session.launch({}, { program, args });
  // The banner's two lines of text on screen.
  await session.waitForVisibleLines(2, started);
  await sleep(1500);
  return started;
}

// ---- measurements ----

async function startup() {
  const samples = { game: [], floor: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const name of Object.keys(programs)) {
      await withSession(async (session) => {
        const { stdout } = await run(`${BENCH_BIN}/startup_probe`, programs[name](session), { env: session.env });
        // The measured program writes to the same output; the probe's report is the last line.
        samples[name].push(JSON.parse(stdout.trim().split("\n").pop()));
      });
    }
  }
  const summary = (name, key) => median(samples[name].map((s) => s[key]));
  return {
    firstText: { game: summary("game", "first_text_ms"), floor: summary("floor", "first_text_ms") },
    input: { game: summary("game", "input_ms"), floor: summary("floor", "input_ms") },
  };
}

async function memoryUse() {
  const result = {};
  for (const name of Object.keys(programs)) {
    const samples = [];
    for (let i = 0; i < Math.min(RUNS, 3); i++) {
      samples.push(
        await withSession(async (session) => {
          const started = await startedProgram(session, name);
          const atStart = memory(started.pid);
          await visitWhale(session, Math.ceil(MEMORY_LINES / WHALE_LINES));
          const afterLines = memory(started.pid);
          started.child.kill("SIGKILL");
          return { atStart, afterLines };
        }),
      );
    }
    result[name] = {
      startPeak: median(samples.map((s) => s.atStart.peakMb)),
      startTotal: median(samples.map((s) => s.atStart.totalMb)),
      linesPeak: median(samples.map((s) => s.afterLines.peakMb)),
      linesTotal: median(samples.map((s) => s.afterLines.totalMb)),
    };
  }
  return result;
}

async function chromiumLineCost() {
  const browser = await launchBrowser();
  const samples = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
      const page = await context.newPage();
      await page.route("http://hollowgate.test/**", (route) =>
        route.fulfill({ contentType: "text/html; charset=utf-8", body: readFileSync(PAGE, "utf8") }),
      );
      await page.goto("http://hollowgate.test/index.html");
      samples.push(await page.evaluate(`(${PAGE_COST_SCRIPT})(${PAGE_COST_SIZES})`));
      await context.close();
    }
  } finally {
    await browser.close();
  }
  return Object.fromEntries(PAGE_SIZES.map((size) => [size, median(samples.map((s) => s[size]))]));
}

async function webkitLineCost() {
  const samples = [];
  for (let i = 0; i < RUNS; i++) {
    samples.push(
      await withSession(async (session) => {
        const { stdout } = await run(`${BENCH_BIN}/webkit_page_cost`, [PAGE, `${root}bench/page-cost.js`, PAGE_COST_SIZES], {
          env: session.env,
        });
        return JSON.parse(stdout);
      }),
    );
  }
  return Object.fromEntries(PAGE_SIZES.map((size) => [size, median(samples.map((s) => s[size]))]));
}

// CPU time the game and its WebKit processes spend per printed line, when the
// console already holds about 1,000, 10,000 and 100,000 lines; the same time
// spent idle is taken off.
async function gameLineCost() {
  return withSession(async (session) => {
    const started = await startedProgram(session, "game");
    const costs = {};
    let printed = 0;
    const batch = MEASURED_VISITS;
    for (const size of PAGE_SIZES.map(Number)) {
      const visits = Math.ceil((size - printed) / WHALE_LINES);
      if (visits > 0) await visitWhale(session, visits);
      printed += visits * WHALE_LINES;
      await session.type("exit");
      await quiet(started.pid);
      const idleStart = cpuMs(started.pid);
      const idleFrom = Date.now();
      await sleep(3000);
      const idlePerMs = (cpuMs(started.pid) - idleStart) / (Date.now() - idleFrom);
      const busyStart = cpuMs(started.pid);
      const busyFrom = Date.now();
      await visitWhale(session, batch);
      await quiet(started.pid);
      const busy = cpuMs(started.pid) - busyStart - idlePerMs * (Date.now() - busyFrom);
      await session.type("exit");
      printed += batch * WHALE_LINES;
      costs[size] = busy / (batch * WHALE_LINES);
    }
    started.child.kill("SIGKILL");
    return costs;
  });
}

async function pageServing() {
  const { stdout } = await run(`${BENCH_BIN}/page_serving_bench`, [
    "--benchmark_format=json",
    `--benchmark_repetitions=${SMOKE ? 1 : 5}`,
    ...(SMOKE ? ["--benchmark_min_time=0.01"] : []),
    "--benchmark_report_aggregates_only=true",
  ]);
  const { benchmarks } = JSON.parse(stdout);
  // One repetition has no aggregates.
  const medians = SMOKE ? benchmarks : benchmarks.filter((b) => b.aggregate_name === "median");
  return Object.fromEntries(medians.map((b) => [b.run_name, b.real_time / 1000]));
}

// ---- report ----

const fixed = (value, digits = 1) => value.toFixed(digits);
const ratio = (a, b) => `${(a / b).toFixed(2)} ×`;

const rows = [];
const row = (...cells) => rows.push(cells);

const [first, last] = [PAGE_SIZES[0], PAGE_SIZES.at(-1)];
const startUp = await startup();
row("start-up: exec → first banner text (ms)", fixed(startUp.firstText.game), fixed(startUp.firstText.floor), ratio(startUp.firstText.game, startUp.firstText.floor), "≤ 1.05 ×");
row("start-up: exec → input takes keys (ms)", fixed(startUp.input.game), fixed(startUp.input.floor), ratio(startUp.input.game, startUp.input.floor), "≤ 1.05 ×");

const mem = await memoryUse();
for (const [label, key] of [
  ["memory after start: game peak RSS (MB)", "startPeak"],
  ["memory after start: total RSS with WebKit (MB)", "startTotal"],
  [`memory after ${MEMORY_LINES.toLocaleString("en")} lines: game peak RSS (MB)`, "linesPeak"],
  [`memory after ${MEMORY_LINES.toLocaleString("en")} lines: total RSS with WebKit (MB)`, "linesTotal"],
]) {
  row(label, fixed(mem.game[key]), fixed(mem.floor[key]), ratio(mem.game[key], mem.floor[key]), "≤ 1.05 ×");
}

const chromium = await chromiumLineCost();
const webkit = await webkitLineCost();
const game = await gameLineCost();
const kilo = (size) => `${Number(size) / 1000}k`;
const sizes = PAGE_SIZES.map(kilo).join(" / ");
for (const [label, costs] of [
  ["one printed line, Chromium (ms, script+layout)", chromium],
  ["one printed line, WebKitGTK (ms, script+layout)", webkit],
  ["one printed line, game (ms CPU, all processes)", game],
]) {
  row(`${label} at ${sizes} lines`, PAGE_SIZES.map((s) => fixed(costs[s], 3)).join(" / "), "", ratio(costs[last], costs[first]), `${kilo(last)} ≤ 1.2 × ${kilo(first)}`);
}

const serving = await pageServing();
for (const [name, micros] of Object.entries(serving)) row(`page request ${name} (µs)`, fixed(micros), "", "", "");

const header = ["measure", "game", "floor", "ratio", "target"];
const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => String(r[i]).length)));
const line = (cells) => `| ${cells.map((c, i) => String(c).padEnd(widths[i])).join(" | ")} |`;
console.log(line(header));
console.log(`|${widths.map((w) => "-".repeat(w + 2)).join("|")}|`);
for (const r of rows) console.log(line(r));
