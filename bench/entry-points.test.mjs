// Each entry point bench/README.md names still runs to its table, with one
// round of small workloads (BENCH_SMOKE=1). What comes out is looked at, never
// how fast it is.
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { availableParallelism } from "node:os";

const ROOT = new URL("..", import.meta.url).pathname;

const ENTRY_POINTS = [
  { script: "bench/run.mjs", table: /^\| measure +\| game +\| floor +\| ratio +\| target +\|$/m, rows: /^\| page request serve\/index_html \(µs\) +\| \d/m },
  { script: "bench/startup.mjs", table: /^\| start-up, 1 rounds \| settings floor \|.* \| game \|$/m, rows: /^\| exec → input takes keys, median \(ms\) \| \d/m },
  { script: "bench/typing.mjs", table: /^\| \| game \| settings floor \| chromium \| GTK entry \|$/m, rows: /^\| key to pixel, p50 \(ms\) \| \d/m },
  { script: "bench/print-lag.mjs", table: /^visits \(arrived\) +lines printed/m, rows: /^ +3 \(3\) +\d+ +\d/m },
];

describe("the bench's entry points, in one short round each", () => {
  before(() => {
    execFileSync("cmake", ["-S", ".", "-B", "build-bench", "-DCMAKE_BUILD_TYPE=Release", "-DHOLLOWGATE_BENCH=ON"], { cwd: ROOT, stdio: "ignore" });
    execFileSync("cmake", ["--build", "build-bench", "--parallel", String(availableParallelism())], { cwd: ROOT, stdio: ["ignore", "ignore", "inherit"] });
  });

  for (const { script, table, rows } of ENTRY_POINTS) {
    test(`node ${script} prints its table, every figure a number`, () => {
      const ran = spawnSync("node", [script], {
        cwd: ROOT,
        env: { ...process.env, BENCH_SMOKE: "1" },
        encoding: "utf8",
        timeout: 10 * 60 * 1000,
      });
      assert.equal(ran.status, 0, `${ran.stdout.slice(-2000)}\n${ran.stderr.slice(-2000)}`);
      assert.match(ran.stdout, table);
      assert.match(ran.stdout, rows);
      assert.doesNotMatch(ran.stdout, /NaN|undefined/);
    });
  }
});
