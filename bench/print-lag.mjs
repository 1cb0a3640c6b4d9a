// How long the console stays busy after the player stops typing, when many
// answers print at once: N visits to the whale site typed in one quick burst.
// Usage: [BENCH_SMOKE=1] node bench/print-lag.mjs [program] [visits...]
// The program must be a probe build (it reports every printed line).
// BENCH_SMOKE=1: 3 visits, to see that the table still comes out, as the test
// run does: its figures mean nothing.
import { resolve } from "node:path";
import { DesktopSession } from "../testing/desktop-session.mjs";

const program = resolve(process.argv[2] ?? new URL("../build/host/gtk/hollowgatedos_probe", import.meta.url).pathname);
const visitCounts = process.argv.slice(3).map(Number);
if (visitCounts.length === 0) visitCounts.push(...(process.env.BENCH_SMOKE === "1" ? [3] : [50, 150]));
const WHALE = "brw.deepwhale.nook";
const PRINT_DELAY_MS = 50;

async function measure(visits) {
  const session = await DesktopSession.start();
  try {
    const game = await session.startGame({}, { program });
    await session.command(game, "browser");
    const oneVisit = (await session.command(game, WHALE)).length;
    const start = game.output.length;
    // One xdotool run types every visit, a key each 5 ms.
    const keys = [...WHALE].map((c) => (c === "." ? "period" : c)).concat("Return");
    await session.x("xdotool", "key", "--delay", "5", ...Array(visits).fill(keys).flat());
    const typed = Date.now();
    let count = game.output.length;
    let last = typed;
    // Done when nothing new has been printed for a few seconds.
    while (Date.now() - last < 3000) {
      if (game.output.length !== count) {
        count = game.output.length;
        last = Date.now();
      }
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    const arrived = game.output.slice(start).filter((line) => line === `web://${WHALE}`).length;
    // The last visit alone needs this long to print at its fixed pace.
    const floorMs = (oneVisit - 1) * PRINT_DELAY_MS;
    return { visits: arrived, lines: count - start, lagMs: last - typed, floorMs };
  } finally {
    await session.stop();
  }
}

console.log("visits (arrived)  lines printed  busy after typing stopped  (the last visit's own pace)");
for (const visits of visitCounts) {
  const { visits: arrived, lines, lagMs, floorMs } = await measure(visits);
  console.log(`${`${visits} (${arrived})`.padStart(16)}  ${String(lines).padStart(13)}  ${(lagMs / 1000).toFixed(1).padStart(22)} s  (${(floorMs / 1000).toFixed(1)} s)`);
}
