// The game played by ear with Orca, the desktop's screen reader: what Orca
// says is read from its own debug file, which records every utterance also
// where no synthesizer runs. Its speech server is kept out (it hangs without
// a sound device) through a module of that name in Orca's preferences
// folder, which Orca searches first.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { BANNER } from "./game.mjs";
import { waitFor } from "./waiting.mjs";

const run = promisify(execFile);
const READER = new URL("./read_accessibility.py", import.meta.url).pathname;
// Resolves after `ms` ms: a listener's wait.
const listen = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Each line typed, and what Orca must say of its answer, in this order: a
// whole game, the shop, the download, the decoder and a reboot among it
// (restarts: the page is loaded again, and its banner told).
export const PLAY = [
  { typed: "help", said: ["cd <folder name>", "dir", "reboot", "shutdown"] },
  { typed: "dir", said: ["\\DOS", "browser.EXE", "config.SYS"] },
  { typed: "xyz", said: ["Unknown command. Type 'help' to get assistance."] },
  { typed: "xyz", said: ["Unknown command. Type 'help' to get assistance."] },
  { typed: "browser", said: ["Recommend Websites", "brw.deepwhale.nook", "web://"] },
  { typed: "brw.deepwhale.nook", said: ["picture of a whale", "it's name is emma"] },
  { typed: "brw.viraruzavi.nook", said: ["picture of the viraruzavi's face", "execute:"] },
  { typed: "exit", said: ["web://"] },
  { typed: "brw.duredud.nook", said: ["Welcome to DUREDUD.", "execute:"] },
  { typed: "download decoder", said: ["Download completed successfully."] },
  { typed: "exit", said: ["web://"] },
  { typed: "exit", said: ["C:\\>"] },
  { typed: "decoder", said: ["Type 'd' for decoding or 'e' for encryption:"] },
  { typed: "d", said: ["Enter DECIMAL code to decode:"] },
  { typed: "1234", said: ["Enter DECIMAL offset value:"] },
  { typed: "3", said: ["4567"] },
  { typed: "reboot", said: ["HollowgateDOS", "Type 'help' to get assistance."], restarts: true },
  { typed: "dir", said: ["decoder.EXE"] },
  { typed: "shutdown", said: ["Shutting down..."] },
];

// Orca 48 and later read an answer back in browse mode: Orca+A (Insert is
// the Orca key of the desktop layout), Up over the lines, each said alone,
// Orca+A again to type on. Done after this command's first answer.
export const READ_BACK = { after: "dir", keys: ["Insert+a", "Up", "Up", "Up", "Up", "Insert+a"], said: ["io.SYS", "config.SYS", "browser.EXE", "\\DOS"] };
// Orca 43's flat review sees the window, whose name is the last answer
// while the game is in front: KP_8 (KP_Up) reads it again.
export const FLAT_REVIEW = { after: "dir", keys: ["KP_Up"], said: ["\\DOS", "io.SYS"] };
// After this command's answer the player is in another window a while.
export const AWAY_AFTER = "brw.deepwhale.nook";
// What the game's window is called; in Chromium, the document's title.
export const WINDOW_NAME = "hollowgatedos";

// A listener types on once an answer is told: 150 ms after its last line,
// the banner a second after its own.
export const listeningTime = ({ restarts }) => (restarts ? 1500 : 500);

// Told as one message, without its empty lines.
const TOLD_BANNER = BANNER.filter(Boolean).join("\n");

// Chromium's engine reads an answer's lines as one, a space between them.
const spaced = (text) => text.replace(/\s+/g, " ");

/** Where the banner is said (Orca 48 may add the window's role to it), or -1. */
function bannerAt(said) {
  return said.findIndex((utterance) => spaced(utterance).startsWith(spaced(TOLD_BANNER)));
}

/** Keeps Orca's speech server out for the player whose home is `home`. */
export function keepSpeechServerOut(home) {
  const speechServer = join(home, ".local/share/orca/speechd");
  mkdirSync(speechServer, { recursive: true });
  writeFileSync(join(speechServer, "__init__.py"), "raise ImportError('no speech server in the tests')\n");
}

/**
 * Starts Orca through `command` (a program and its first arguments, Orca's
 * own come after) with `env`, waits until the accessibility bus, read through
 * `readerAs` (a command the reader runs under, or none), shows it, runs
 * `play`, and stops Orca, which writes the rest of its debug file on its way
 * out. Resolves to what Orca said, with what it showed in braille as its
 * `braille`.
 */
export async function playWithOrca({ command, env, debugFile, readerAs = [] }, play) {
  const [program, ...args] = command;
  // A group of its own, so that its signals reach Orca also through a
  // tree's entry, which ignores SIGINT while its command runs.
  const orca = spawn(program, [...args, "--replace", `--debug-file=${debugFile}`], { env, stdio: "ignore", detached: true });
  const signal = (name) => {
    try {
      process.kill(-orca.pid, name);
    } catch {
      // Gone already.
    }
  };
  const ended = new Promise((resolve) => orca.on("exit", resolve));
  // Handed over as text: the user it runs as may not read this folder.
  const [reader, ...readerArgs] = [...readerAs, "/usr/bin/python3", "-c", readFileSync(READER, "utf8"), "HollowgateDOS"];
  const onBus = async () => {
    const { stdout } = await run(reader, readerArgs, { env, timeout: 30000 });
    return JSON.parse(stdout).applications.includes("orca");
  };
  try {
    await waitFor(onBus, { what: "Orca on the accessibility bus", timeout: 60000 });
    await play();
  } finally {
    signal("SIGINT");
    await Promise.race([ended, listen(10000)]);
    signal("SIGKILL");
  }
  const text = debugText(debugFile);
  const said = utterances(text);
  said.braille = brailleLines(text);
  return said;
}

/** Where in PLAY the answer `readBack` reads back is. */
const readBackAfter = (readBack) => PLAY.findIndex((line) => line.typed === readBack.after);

/**
 * Plays PLAY in `session` at a listener's pace, `pace` ms after each line,
 * the installed game having been started `settle` ms before: another window
 * in front after AWAY_AFTER, and, where `readBack` (READ_BACK,
 * FLAT_REVIEW), its keys, a line's time apart. Ends with shutdown typed.
 */
export async function playByEar(session, { readBack, pace = 4000, settle = 8000 } = {}) {
  await listen(settle);
  for (const [n, { typed }] of PLAY.entries()) {
    await session.type(typed);
    if (typed === "shutdown") return;
    await listen(pace);
    if (readBack && n === readBackAfter(readBack)) {
      for (const key of readBack.keys) {
        await session.x("xdotool", "key", key);
        await listen(1200);
      }
    }
    if (typed === AWAY_AFTER) {
      await session.withAnotherWindowInFront(() => listen(2000));
      await listen(pace);
    }
  }
}

/**
 * With a reader started while the game runs: once it has settled (`settle`
 * ms), PLAY's first command, and after its answer has been told, shutdown.
 */
export async function playFirstCommand(session, { settle = 8000, pace = 3000 } = {}) {
  await listen(settle);
  await session.type(PLAY[0].typed);
  await listen(pace);
  await session.type("shutdown");
}

/**
 * Checks that Orca, started while the game ran, said the first command's
 * answer whole (which it is only where every letter reached the game) and
 * then the farewell, and showed them in braille.
 */
export function assertFirstCommandTold(said) {
  const play = [PLAY[0], PLAY.at(-1)];
  const missing = missingAnswer(said, play, -1);
  assert.equal(missing, undefined, `${missing}: ${JSON.stringify(said)}`);
  const unshown = missingAnswer(said.braille, play, -1);
  assert.equal(unshown, undefined, `in braille, ${unshown}: ${JSON.stringify(said.braille)}`);
  assertNoEchoNorPictureCells(said);
}

/**
 * Checks that Orca said the banner, then every answer of PLAY in order (with
 * what `readBack` reads back after its command's answer, where given), and
 * showed them so in braille, the window by its name whenever it named the
 * window, and neither the echo nor a picture's characters; returns where the
 * banner is.
 */
export function assertEveryAnswerTold(said, { readBack, window = WINDOW_NAME } = {}) {
  const heard = JSON.stringify(said);
  const banner = bannerAt(said);
  assert.ok(banner >= 0, `the banner: ${heard}`);
  const play = readBack ? PLAY.toSpliced(readBackAfter(readBack) + 1, 0, { typed: "(read back)", said: readBack.said }) : PLAY;
  const missing = missingAnswer(said, play, banner);
  assert.equal(missing, undefined, `${missing}: ${heard}`);
  const unshown = missingAnswer(said.braille, play, bannerAt(said.braille));
  assert.equal(unshown, undefined, `in braille, ${unshown}: ${JSON.stringify(said.braille)}`);
  const framed = said.filter((utterance) => /\bframe\.?$/.test(utterance));
  assert.ok(framed.every((utterance) => utterance.startsWith(`${window} frame`)), `the window by its name: ${heard}`);
  assertNoEchoNorPictureCells(said);
  return banner;
}

/** Orca's debug file, or nothing where Orca never wrote one. */
function debugText(debugFile) {
  try {
    return readFileSync(debugFile, "utf8");
  } catch {
    return "";
  }
}

/** What Orca showed a braille display, as its debug file `text` says (also with none), in order. */
function brailleLines(text) {
  // A line shown ends at a quote whose next line does not go on with it, indented.
  return [...text.matchAll(/BRAILLE LINE:\s+'([\s\S]*?)'$(?=\n(?! {10}))/gm)].map((match) => match[1].replace(/\n\s+/g, "\n"));
}

/** Orca's utterances in its debug file `text`, in order, each line of one as a line. */
function utterances(text) {
  return [...text.matchAll(/SPEECH OUTPUT: '([\s\S]*?)' ?\[?\{'established'/g)].map((match) => match[1].replace(/\n\s+/g, "\n"));
}

/**
 * The first word of `play`'s answers not said in order after the utterance at
 * index `from` (each answer after the one before, its words in order, in one
 * utterance or in several), or undefined where all are.
 */
function missingAnswer(said, play, from) {
  let at = from;
  for (const { typed, said: words } of play) {
    for (const [n, word] of words.entries()) {
      const next = said.findIndex((utterance, index) => (n === 0 ? index > at : index >= at) && utterance.includes(word));
      if (next < 0) return `after ${JSON.stringify(typed)}, ${JSON.stringify(word)}`;
      at = next;
    }
  }
  return undefined;
}

// The document's title, which Orca 48 says with the document, holds
// full-width brackets of its own.
export const TITLE = "HollowgateDOS（伪 DOS 页面示例）";

/** The checks every play by ear ends with: no picture's characters, no echo. */
function assertNoEchoNorPictureCells(said) {
  const heard = JSON.stringify(said);
  const cells = said.filter((utterance) => /[\u3000\uFF00-\uFFEF]/.test(utterance.replace(TITLE, "")));
  assert.deepEqual(cells, [], `no full-width cell: ${heard}`);
  assert.ok(!said.some((utterance) => /C:\\>help|web:\/\/brw/.test(utterance)), `no echo: ${heard}`);
}
