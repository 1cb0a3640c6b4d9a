// Typing and printing as a player sees them, at three screen sizes, side by
// side in one run: the game, the settings floor (the least program with the
// game's engine settings, showing the same page), Chromium in app mode on the
// same page, and a plain GTK entry as the floor for typing. Each runs on a
// fresh virtual desktop of that size; once its banner is up:
//   idle CPU   the program's whole process tree, over 10 s, in % of one core;
//   keys       typing_probe types 40 keys ('x' and Backspace in turn) and
//              times each from XTest to the input line's pixels: p50, p90;
//   help       'help' typed 24 times, 1.5 s apart: the intervals between the
//              output's changes on screen while each answer prints, for the
//              first five (a console with room) and the last four (a full
//              console, every line scrolling it);
//   timeline   (the game) each key's way through the program and its web
//              process, from bench/typing_marks, for typed characters and
//              Backspaces apart: median ms after the key was sent, and what
//              each step carried (bytes received, the bitmap's bytes, the
//              frame's pixels).
// Usage: [TYPING_SIZES=1920x1080,...] [TYPING_PROGRAMS=game,chromium,...]
//        [TYPING_EARLIER_GAME=<program>] [BENCH_SMOKE=1] node bench/typing.mjs
// (bench/run.sh builds what it needs first; BENCH_SMOKE=1: one small screen,
// a second idle, 4 keys and 6 answers, to see that the tables still come out,
// as the test run does: its figures mean nothing.)
import { execFile, spawn } from "node:child_process";
import { copyFileSync, mkdirSync, openSync, readFileSync, rmSync, closeSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { DesktopSession } from "../testing/desktop-session.mjs";
import { cpuTicks, descendants, isRunning, killQuietly } from "../testing/proc.mjs";
import { waitFor } from "../testing/waiting.mjs";

const run = promisify(execFile);
const root = new URL("..", import.meta.url).pathname;
const built = (path) => `${root}build-bench/${path}`;
const page = built("page/index.html");
const probe = built("bench/typing_probe");
const SMOKE = process.env.BENCH_SMOKE === "1";
const IDLE_MS = SMOKE ? 1000 : 10000;
const KEYS = SMOKE ? 4 : 40;
const ANSWERS = SMOKE ? 6 : 24;
const sizes = (process.env.TYPING_SIZES ?? (SMOKE ? "1280x800" : "1280x800,1920x1080,3840x2160")).split(",").map((size) => {
  const [width, height] = size.split("x").map(Number);
  return { width, height };
});
// The web process's sandbox shows it /usr/local/lib, not the build folder;
// where that cannot be written (not root), the web process's steps are not marked.
const WEB_MARKS_FOLDER = "/usr/local/lib/hollowgate-bench";
const marksLibrary = built("bench/libtyping_marks.so");
const webMarksLibrary = `${WEB_MARKS_FOLDER}/libtyping_marks.so`;
const marked = { LD_PRELOAD: marksLibrary, TYPING_MARKS_PROGRAM: "1" };
try {
  mkdirSync(WEB_MARKS_FOLDER, { recursive: true });
  copyFileSync(marksLibrary, webMarksLibrary);
  marked.TYPING_MARKS_WEB_PRELOAD = webMarksLibrary;
} catch (error) {
  process.stderr.write(`typing: the web process's steps are not marked (${error.code} on ${WEB_MARKS_FOLDER})\n`);
}

const chromium = (session) => [
  "chromium",
  [
    ...(process.getuid() === 0 ? ["--no-sandbox"] : []),
    "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--password-store=basic",
    `--user-data-dir=${join(session.scratch, "chromium")}`, "--start-fullscreen", `--app=file://${page}`,
  ],
];
let programs = {
  game: { command: () => [built("host/gtk/hollowgatedos"), []], marks: true, console: true },
  "settings floor": { command: () => [built("bench/settings_floor"), [page]], console: true },
  chromium: { command: chromium, console: true },
  "GTK entry": { command: () => [built("bench/entry_floor"), []], console: false },
};
if (process.env.TYPING_EARLIER_GAME) {
  programs["earlier game"] = { command: () => [process.env.TYPING_EARLIER_GAME, []], marks: true, console: true };
}
if (process.env.TYPING_PROGRAMS) {
  const kept = process.env.TYPING_PROGRAMS.split(",");
  programs = Object.fromEntries(Object.entries(programs).filter(([name]) => kept.includes(name)));
}
const names = Object.keys(programs);

const quantile = (values, q) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const below = Math.floor(at);
  return sorted[below] + (sorted[Math.ceil(at)] - sorted[below]) * (at - below);
};
const median = (values) => quantile(values, 0.5);
const ms = (value) => (Number.isNaN(value) ? "–" : value.toFixed(1));
const sleep = (time) => new Promise((resolve) => setTimeout(resolve, time));
const probeRun = async (session, ...args) => JSON.parse((await run(probe, args, { env: session.env, timeout: 120000 })).stdout);

async function idleCpu(pid) {
  const tree = () => [{ pid }, ...descendants(pid)];
  const before = cpuTicks(tree());
  const start = performance.now();
  await sleep(IDLE_MS);
  const used = cpuTicks(tree()) - before;
  return (100 * used * 10) / (performance.now() - start);
}

// Each key's steps: the first mark of each after the key was sent, before the next one.
// The keys typing_probe types, in turn.
const KEY_KINDS = ["a typed character", "Backspace"];
// What each step's detail counts.
const DETAIL_UNITS = {
  "message reaches the web process": "bytes received",
  "painting begins": "bitmap bytes",
  painted: "bitmap bytes",
  "frame handed to the program": "pixels",
};

/** Each kind of key's steps: { kind: { step: [{ ms, detail }] } }. */
function timeline(marksFile, sentNs) {
  const marks = readFileSync(marksFile, "utf8")
    .split("\n")
    .filter((line) => line.startsWith("typing-mark "))
    .map((line) => {
      const fields = line.slice("typing-mark ".length).split(" ");
      const detail = Number(fields.pop());
      const ns = Number(fields.pop());
      return { step: fields.join(" "), ns, detail };
    });
  const kinds = {};
  sentNs.forEach((sent, index) => {
    const steps = (kinds[KEY_KINDS[index % KEY_KINDS.length]] ??= {});
    const until = sentNs[index + 1] ?? Infinity;
    const seen = new Set();
    for (const mark of marks) {
      if (mark.ns < sent || mark.ns >= until || seen.has(mark.step)) continue;
      seen.add(mark.step);
      (steps[mark.step] ??= []).push({ ms: (mark.ns - sent) / 1e6, detail: mark.detail });
    }
  });
  return kinds;
}

async function measure(name, size) {
  const program = programs[name];
  const session = await DesktopSession.start(size);
  const marksFile = join(session.scratch, "marks");
  const output = openSync(marksFile, "w");
  try {
    const [command, args] = program.command(session);
    const child = spawn(command, args, {
      env: { ...session.env, ...(program.marks ? marked : {}) },
      stdio: ["ignore", "ignore", output],
    });
    const result = { ready: program.console ? (await probeRun(session, "ready")).ready_ms : (await sleep(2000), 0) };
    result.idleCpu = await idleCpu(child.pid);
    const keys = await probeRun(session, "keys", String(KEYS));
    result.keys = keys.keys_ms;
    if (program.marks) result.timeline = timeline(marksFile, keys.sent_ns);
    if (program.console) result.frames = (await probeRun(session, "lines", String(ANSWERS), "help")).frames_ms;
    // Every process of the program, gone before its session's folder is
    // removed: Chromium's helpers go on writing its profile there.
    const tree = [child.pid, ...descendants(child.pid).map(({ pid }) => pid)];
    for (const pid of tree) killQuietly(pid);
    await waitFor(() => !tree.some(isRunning), { what: `every process of ${name} to end` });
    return result;
  } finally {
    closeSync(output);
    await session.stop();
  }
}

const intervals = (runs) => runs.flatMap((frames) => frames.slice(1).map((time, i) => time - frames[i]));
const results = {};
for (const size of sizes) {
  const label = `${size.width} × ${size.height}`;
  results[label] = {};
  for (const name of names) {
    process.stderr.write(`${label}: ${name}\n`);
    results[label][name] = await measure(name, size);
  }
}
rmSync(WEB_MARKS_FOLDER, { recursive: true, force: true });

for (const [label, row] of Object.entries(results)) {
  console.log(`\n### ${label}\n`);
  console.log(`| | ${names.join(" | ")} |`);
  console.log(`|---|${names.map(() => "---|").join("")}`);
  const line = (title, cell) => console.log(`| ${title} | ${names.map((name) => cell(row[name])).join(" | ")} |`);
  line("key to pixel, p50 (ms)", (r) => ms(median(r.keys.filter((t) => t >= 0))));
  line("key to pixel, p90 (ms)", (r) => ms(quantile(r.keys.filter((t) => t >= 0), 0.9)));
  line("keys not seen within 3 s", (r) => String(r.keys.filter((t) => t < 0).length));
  line("idle CPU after the banner (% of a core)", (r) => r.idleCpu.toFixed(2));
  line("help, room left: changes on screen per answer (median)", (r) => (r.frames ? String(median(r.frames.slice(0, 5).map((f) => f.length))) : "–"));
  line("help, room left: intervals on screen, median (ms)", (r) => (r.frames ? ms(median(intervals(r.frames.slice(0, 5)))) : "–"));
  line("help, full console: changes on screen per answer (median)", (r) => (r.frames ? String(median(r.frames.slice(-4).map((f) => f.length))) : "–"));
  line("help, full console: intervals on screen, median (ms)", (r) => (r.frames ? ms(median(intervals(r.frames.slice(-4)))) : "–"));
  for (const name of names.filter((name) => row[name].timeline)) {
    KEY_KINDS.forEach((kind, k) => {
      console.log(`\n${name}, ${kind}'s way (median ms after it was sent, and what the step carried):\n`);
      console.log("| step | ms | carried |\n|---|---|---|");
      const steps = Object.entries(row[name].timeline[kind] ?? {});
      for (const [step, seen] of steps.sort((a, b) => median(a[1].map((s) => s.ms)) - median(b[1].map((s) => s.ms)))) {
        const detail = median(seen.map((s) => s.detail));
        const carried = DETAIL_UNITS[step] ? `${Math.round(detail).toLocaleString("en")} ${DETAIL_UNITS[step]}` : "";
        console.log(`| ${step} | ${ms(median(seen.map((s) => s.ms)))} (${seen.length} keys) | ${carried} |`);
      }
      const onScreen = row[name].keys.filter((t, i) => i % KEY_KINDS.length === k && t >= 0);
      console.log(`| on screen (typing_probe) | ${ms(median(onScreen))} | |`);
    });
  }
}
