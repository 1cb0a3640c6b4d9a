// Start-up of the game against the engine's floor (bench/baseline_viewer.cpp),
// against the floor plus the game's design needs (baseline_viewer
// --design-needs) and against the floor drawing with the game's own GTK theme
// (--game-theme), in interleaved rounds: each round starts all four, in an
// order shuffled for that round, each on a fresh virtual desktop with fresh
// data folders. Prints the medians, each program's difference from the floor
// paired within the round (median and IQR; from exec and from gtk_init's
// return), in how many rounds each was the faster of the pair, and a
// timeline of the start-up steps of each.
// Usage: [STARTUP_EARLIER_GAME=<program>] node bench/startup.mjs [rounds]
// (bench/run.sh builds what it needs first; 40 rounds by default)
import { execFile } from "node:child_process";
import { promisify } from "node:util";
import { DesktopSession } from "../host/gtk/tests/desktop-session.mjs";

const run = promisify(execFile);
const root = new URL("..", import.meta.url).pathname;
const ROUNDS = Number(process.argv[2] ?? 40);
const page = `${root}build-bench/page/index.html`;
const programs = {
  floor: (session) => [`${root}build-bench/bench/baseline_viewer`, page, session.freshProfile()],
  "floor + needs": (session) => [`${root}build-bench/bench/baseline_viewer`, page, session.freshProfile(), "--design-needs"],
  "floor + theme": (session) => [`${root}build-bench/bench/baseline_viewer`, page, session.freshProfile(), "--game-theme"],
  game: () => [`${root}build-bench/host/gtk/hollowgatedos`],
};
// STARTUP_EARLIER_GAME names another build of the game, to compare the two in the same rounds.
if (process.env.STARTUP_EARLIER_GAME) programs["earlier game"] = () => [process.env.STARTUP_EARLIER_GAME];
const names = Object.keys(programs);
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
    try {
      const { stdout } = await run(
        `${root}build-bench/bench/startup_probe`,
        ["--marks", `${root}build-bench/bench/libstartup_marks.so`, ...programs[name](session)],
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

const firstText = (name) => rounds.map((round) => round[name].first_text_ms);
console.log(`| start-up, ${ROUNDS} rounds | ${names.join(" | ")} |`);
console.log(`|---|${names.map(() => "---|").join("")}`);
console.log(`| exec → first text, median (ms) | ${names.map((name) => ms(median(firstText(name)))).join(" | ")} |`);
console.log(`| exec → input takes keys, median (ms) | ${names.map((name) => ms(median(rounds.map((round) => round[name].input_ms)))).join(" | ")} |`);
console.log("");
const pairedTable = (title, time) => {
  console.log(`| ${title} | median (ms) | IQR (ms) | faster in |`);
  console.log("|---|---|---|---|");
  for (const [name, against] of pairs) {
    const differences = rounds.map((round) => time(round[name]) - time(round[against]));
    const faster = differences.filter((difference) => difference < 0).length;
    console.log(
      `| ${name} − ${against} | ${ms(median(differences))} | ${ms(quantile(differences, 0.25))} to ${ms(quantile(differences, 0.75))} | ${faster} of ${ROUNDS} rounds |`,
    );
  }
  console.log("");
};
const pairs = [
  ["floor + needs", "floor"],
  ["floor + theme", "floor"],
  ["game", "floor"],
  ["game", "floor + needs"],
  ["game", "floor + theme"],
];
if (programs["earlier game"]) pairs.push(["earlier game", "floor"], ["game", "earlier game"]);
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
console.log(`| first text | ${names.map((name) => ms(median(firstText(name)))).join(" | ")} |`);
const phase = (name, from, to) => median(rounds.map((round) => round[name].steps?.[to] - round[name].steps?.[from]).filter((d) => !Number.isNaN(d)));
console.log(`| page-load phase (load started → page loaded) | ${names.map((name) => ms(phase(name, "load started", "page loaded"))).join(" | ")} |`);
// What the check costs the start: starting bubblewrap, and waiting for its answer.
console.log(`| sandbox check: starting bubblewrap | ${names.map((name) => ms(phase(name, "sandbox check starting", "sandbox check started"))).join(" | ")} |`);
console.log(`| sandbox check: waiting for its answer | ${names.map((name) => ms(phase(name, "sandbox check awaited", "sandbox check answered"))).join(" | ")} |`);
