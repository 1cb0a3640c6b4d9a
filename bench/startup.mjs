// Start-up of the game against the engine's floors, in interleaved rounds:
// each round starts every program, in an order shuffled for that round, each
// on a fresh virtual desktop with fresh data folders. The settings floor is
// bench/settings_floor: the least program with the game's engine settings and
// nothing else. The others are bench/floor_viewer: with the engine's
// default settings ("default floor"), with the game's engine settings and its
// environment ("floor"), plus the game's design needs (--design-needs) and
// drawing with the game's own GTK theme (--game-theme). Prints the medians,
// each program's difference from a floor paired within the round (median,
// median ratio and IQR; from exec and from gtk_init's return), in how many
// rounds each was the faster of the pair, a timeline of the start-up steps of
// each, its web process's own included, and the memory (PSS and RSS) of each
// program's processes two seconds after its input took a key.
// Usage: [STARTUP_PROGRAMS=<name>,<name>...] [STARTUP_EARLIER_GAME=<program>]
//        [STARTUP_VARIANT=<name>=<program>] [STARTUP_ACCESSIBILITY=on]
//        [BENCH_SMOKE=1] node bench/startup.mjs [rounds]
// (STARTUP_ACCESSIBILITY=on starts every program with the accessibility bus,
// as on a desktop; by default NO_AT_BRIDGE=1 keeps the bridge off.)
// (bench/run.sh builds what it needs first; 40 rounds by default; BENCH_SMOKE=1:
// one round, to see that the tables still come out, as the test run does: its
// figures mean nothing)
import { execFile } from "node:child_process";
import { copyFileSync, mkdirSync, rmSync } from "node:fs";
import { promisify } from "node:util";
import { DesktopSession } from "../testing/desktop-session.mjs";

const run = promisify(execFile);
const root = new URL("..", import.meta.url).pathname;
const ROUNDS = process.env.BENCH_SMOKE === "1" ? 1 : Number(process.argv[2] ?? 40);
const page = `${root}build-bench/page/index.html`;
const viewer = `${root}build-bench/bench/floor_viewer`;
const settingsFloor = `${root}build-bench/bench/settings_floor`;
const ACCESSIBILITY = process.env.STARTUP_ACCESSIBILITY === "on";
const marksLibrary = `${root}build-bench/bench/libstartup_marks.so`;
let programs = {
  // Its default web context keeps its data in the session's fresh XDG folders.
  "settings floor": (session) => (session.freshProfile(), [settingsFloor, page]),
  "default floor": (session) => [viewer, page, session.freshProfile(), "--engine-defaults"],
  floor: (session) => [viewer, page, session.freshProfile()],
  "floor + needs": (session) => [viewer, page, session.freshProfile(), "--design-needs"],
  "floor + theme": (session) => [viewer, page, session.freshProfile(), "--game-theme"],
  game: () => [`${root}build-bench/host/gtk/hollowgatedos`],
};
// STARTUP_EARLIER_GAME names another build of the game, to compare the two in
// the same rounds; STARTUP_VARIANT ("<name>=<program>") a build that tries a
// change, paired with the game.
if (process.env.STARTUP_EARLIER_GAME) programs["earlier game"] = () => [process.env.STARTUP_EARLIER_GAME];
const [variant, variantProgram] = process.env.STARTUP_VARIANT?.split("=") ?? [];
if (variant) programs[variant] = () => [variantProgram];
// STARTUP_PROGRAMS keeps only the named ones, for shorter rounds.
if (process.env.STARTUP_PROGRAMS) {
  const kept = process.env.STARTUP_PROGRAMS.split(",");
  programs = Object.fromEntries(Object.entries(programs).filter(([name]) => kept.includes(name)));
}
const names = Object.keys(programs);
// The web process's sandbox shows it /usr/local/lib, not the build folder.
const WEB_MARKS_FOLDER = "/usr/local/lib/hollowgate-bench";
const webMarksLibrary = `${WEB_MARKS_FOLDER}/libstartup_marks.so`;
let webMarks = [];
try {
  mkdirSync(WEB_MARKS_FOLDER, { recursive: true });
  copyFileSync(marksLibrary, webMarksLibrary);
  webMarks = ["--web-marks", webMarksLibrary];
} catch (error) {
  console.error(`startup.mjs: no web process timeline (${error.message})`);
}
const STEPS = [
  "libraries loaded",
  "sandbox check starting",
  "sandbox check started",
  "gtk_init",
  "accessibility root",
  "session bus",
  "registration",
  "sandbox check awaited",
  "sandbox check answered",
  "web context",
  "window shown",
  "load requested",
  "WebKitNetworkProcess spawned",
  "xdg-dbus-proxy spawned",
  "WebKitWebProcess spawned",
  "load started",
  "page loaded",
];

const shuffled = (items) => {
  const copy = [...items];
  for (let i = copy.length - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy;
};
const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (sorted.length - 1) * q;
  const below = Math.floor(at);
  return sorted[below] + (sorted[Math.ceil(at)] - sorted[below]) * (at - below);
};
const median = (values) => quantile(values, 0.5);
const ms = (value) => (value === undefined || Number.isNaN(value) ? "–" : value.toFixed(1));

const rounds = [];
for (let round = 0; round < ROUNDS; round++) {
  const result = {};
  for (const name of shuffled(names)) {
    const session = await DesktopSession.start();
    if (ACCESSIBILITY) delete session.env.NO_AT_BRIDGE;
    try {
      const { stdout } = await run(
        `${root}build-bench/bench/startup_probe`,
        ["--marks", marksLibrary, ...webMarks, "--memory", ...programs[name](session)],
        { env: session.env },
      );
      result[name] = JSON.parse(stdout);
    } finally {
      await session.stop();
    }
  }
  rounds.push(result);
  process.stderr.write(`round ${round + 1}/${ROUNDS}\r`);
}
process.stderr.write("\n");
rmSync(WEB_MARKS_FOLDER, { recursive: true, force: true });

const firstText = (name) => rounds.map((round) => round[name].first_text_ms);
console.log(`| start-up, ${ROUNDS} rounds | ${names.join(" | ")} |`);
console.log(`|---|${names.map(() => "---|").join("")}`);
console.log(`| exec → first text, median (ms) | ${names.map((name) => ms(median(firstText(name)))).join(" | ")} |`);
console.log(`| exec → input takes keys, median (ms) | ${names.map((name) => ms(median(rounds.map((round) => round[name].input_ms)))).join(" | ")} |`);
console.log("");
const pairedTable = (title, time) => {
  console.log(`| ${title} | median (ms) (median ratio) | IQR (ms) | faster in |`);
  console.log("|---|---|---|---|");
  for (const [name, against] of pairs) {
    const differences = rounds.map((round) => time(round[name]) - time(round[against]));
    const faster = differences.filter((difference) => difference < 0).length;
    const ratio = median(rounds.map((round) => time(round[name]) / time(round[against])));
    console.log(
      `| ${name} − ${against} | ${ms(median(differences))} (${ratio.toFixed(2)}×) | ${ms(quantile(differences, 0.25))} to ${ms(quantile(differences, 0.75))} | ${faster} of ${ROUNDS} rounds |`,
    );
  }
  console.log("");
};
const pairs = [
  ["game", "settings floor"],
  ["floor", "settings floor"],
  ["game", "default floor"],
  ["floor", "default floor"],
  ["floor + needs", "floor"],
  ["floor + theme", "floor"],
  ["game", "floor"],
  ["game", "floor + needs"],
  ["game", "floor + theme"],
].filter((pair) => pair.every((name) => names.includes(name)));
if (programs["earlier game"]) {
  for (const floor of ["default floor", "floor"]) if (names.includes(floor)) pairs.push(["earlier game", floor]);
  pairs.push(["game", "earlier game"]);
}
if (variant) pairs.push([variant, "game"]);
pairedTable("first text, paired within the round", (result) => result.first_text_ms);
// The same pairs counted from gtk_init's return: loading the libraries and
// starting GTK are the same code in every program and the noisiest steps here.
pairedTable("gtk_init → first text, paired within the round", (result) => result.first_text_ms - result.steps?.gtk_init);
console.log(`| step, median ms after exec | ${names.join(" | ")} |`);
console.log(`|---|${names.map(() => "---|").join("")}`);
console.log(`| exec | ${names.map(() => "0.0").join(" | ")} |`);
for (const step of STEPS) {
  const cells = names.map((name) => {
    const times = rounds.map((round) => round[name].steps?.[step]).filter((time) => time !== undefined);
    return times.length ? ms(median(times)) : "–";
  });
  console.log(`| ${step} | ${cells.join(" | ")} |`);
}
// The web process's own steps, in the order of their medians.
const webSteps = [...new Set(rounds.flatMap((round) => names.flatMap((name) => Object.keys(round[name].steps ?? {}))))]
  .filter((step) => step.startsWith("web process: "))
  .map((step) => [step, median(rounds.flatMap((round) => names.map((name) => round[name].steps?.[step])).filter((t) => t !== undefined))])
  .sort((a, b) => a[1] - b[1])
  .map(([step]) => step);
for (const step of webSteps) {
  const cells = names.map((name) => {
    const times = rounds.map((round) => round[name].steps?.[step]).filter((time) => time !== undefined);
    if (!times.length) return "–";
    return times.length < ROUNDS ? `${ms(median(times))} (${times.length} rounds)` : ms(median(times));
  });
  console.log(`| ${step} | ${cells.join(" | ")} |`);
}
console.log(`| first text | ${names.map((name) => ms(median(firstText(name)))).join(" | ")} |`);
const phase = (name, from, to) => median(rounds.map((round) => round[name].steps?.[to] - round[name].steps?.[from]).filter((d) => !Number.isNaN(d)));
console.log(`| page-load phase (load started → page loaded) | ${names.map((name) => ms(phase(name, "load started", "page loaded"))).join(" | ")} |`);
// What the check costs the start: starting bubblewrap, and waiting for its answer.
console.log(`| sandbox check: starting bubblewrap | ${names.map((name) => ms(phase(name, "sandbox check starting", "sandbox check started"))).join(" | ")} |`);
console.log(`| sandbox check: waiting for its answer | ${names.map((name) => ms(phase(name, "sandbox check awaited", "sandbox check answered"))).join(" | ")} |`);

// Memory two seconds after the input took a key: each process's PSS and RSS
// (processes of one name summed within the round), medians over the rounds.
// The first entry is the program's own process, whatever its name.
const processOf = (entry, index) => (index === 0 ? "the program itself" : entry.process);
const memory = (result, kind, process) =>
  (result.memory ?? []).filter((entry, index) => !process || processOf(entry, index) === process).reduce((sum, entry) => sum + entry[kind], 0);
const mb = (kb) => (kb / 1024).toFixed(1);
const processNames = [...new Set(rounds.flatMap((round) => names.flatMap((name) => (round[name].memory ?? []).map(processOf))))];
const memoryCell = (name, process) =>
  ["pss_kb", "rss_kb"].map((kind) => mb(median(rounds.map((round) => memory(round[name], kind, process))))).join(" / ");
console.log("");
console.log(`| memory, median MB: PSS / RSS | ${names.join(" | ")} |`);
console.log(`|---|${names.map(() => "---|").join("")}`);
for (const process of processNames) console.log(`| ${process} | ${names.map((name) => memoryCell(name, process)).join(" | ")} |`);
console.log(`| **total** | ${names.map((name) => memoryCell(name)).join(" | ")} |`);
for (const floor of ["settings floor", "default floor"].filter((name) => names.includes(name))) {
  const ratio = (name) => median(rounds.map((round) => memory(round[name], "pss_kb") / memory(round[floor], "pss_kb")));
  console.log(`| total PSS ÷ the ${floor}'s, median of the rounds | ${names.map((name) => ratio(name).toFixed(2)).join(" | ")} |`);
}
