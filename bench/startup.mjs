// Start-up of the host against the engine's floor (bench/baseline_viewer.cpp),
// in interleaved runs on fresh virtual desktops; prints the fastest and the
// median of each, and their ratios.
// Usage: node bench/startup.mjs [runs]   (bench/run.sh builds what it needs first;
// 9 runs by default)
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { DesktopSession } from "../host/gtk/tests/desktop-session.mjs";

const run = promisify(execFile);
const root = new URL("..", import.meta.url).pathname;
const RUNS = Number(process.argv[2] ?? 9);
const programs = {
  host: () => [`${root}build-bench/host/gtk/hollowgatedos`],
  baseline: (session) => [`${root}build-bench/bench/baseline_viewer`, `${root}build-bench/page/index.html`, session.freshProfile()],
};

const samples = { host: [], baseline: [] };
for (let i = 0; i < RUNS; i++) {
  // Alternate which one goes first, so neither always meets a warmer machine.
  const order = i % 2 ? ["baseline", "host"] : ["host", "baseline"];
  for (const name of order) {
    const session = await DesktopSession.start();
    try {
      const { stdout } = await run(`${root}build-bench/bench/startup_probe`, programs[name](session), { env: session.env });
      samples[name].push(JSON.parse(stdout));
    } finally {
      await session.stop();
    }
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const figure = (name, key, pick) => pick(samples[name].map((sample) => sample[key]));
const rows = [];
for (const [label, key] of [["exec → first banner text", "first_text_ms"], ["exec → input takes keys", "input_ms"]]) {
  for (const [statistic, pick] of [["fastest", (values) => Math.min(...values)], ["median", median]]) {
    const host = figure("host", key, pick);
    const baseline = figure("baseline", key, pick);
    rows.push([`${label}, ${statistic} (ms)`, host.toFixed(1), baseline.toFixed(1), `${(host / baseline).toFixed(3)} ×`]);
  }
}
console.log(`| start-up, ${RUNS} interleaved runs | host | baseline | ratio |`);
console.log("|---|---|---|---|");
for (const row of rows) console.log(`| ${row.join(" | ")} |`);
