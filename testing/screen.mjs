// What only the screen shows, read off the X server: the input row's
// pixels, its caret, the lines of text on screen, a screenshot. Each takes a
// session's { env, screen }.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

// The input line's first cell after the prompt "C:\>": 10 px wide, 21 px
// high, its top 22 px above the screen's bottom; the caret is its second column.
export const INPUT_CELL = { x: 40, width: 10, height: 21, fromBottom: 22 };
// The prompt row, left out of what is counted and shot above it.
const PROMPT_ROW_HEIGHT = 30;

/** `width` pixels of the input row from column `x`, as gray values, row after row. */
async function inputRow({ env, screen }, x, width) {
  const { stdout } = await run(
    "import",
    ["-window", "root", "-crop", `${width}x${INPUT_CELL.height}+${x}+${screen.height - INPUT_CELL.fromBottom}`, "-depth", "8", "gray:-"],
    { env, encoding: "buffer", maxBuffer: width * INPUT_CELL.height * 2 },
  );
  return stdout;
}

/**
 * The input line's first cell after the four-cell prompt "C:\>": where the
 * caret is lit, and where typed text is selected (its grey ground).
 */
export function firstInputCell(session) {
  return inputRow(session, INPUT_CELL.x, INPUT_CELL.width);
}

/**
 * The columns of the input row where a caret is drawn: lit over at least
 * three quarters of the row's height, which no letter's stroke is.
 */
export async function caretColumns(session) {
  const { width } = session.screen;
  const row = await inputRow(session, 0, width);
  const columns = [];
  for (let x = 0; x < width; x++) {
    let lit = 0;
    for (let y = 0; y < INPUT_CELL.height; y++) if (row[y * width + x] > 150) lit += 1;
    if (lit >= (INPUT_CELL.height * 3) / 4) columns.push(x);
  }
  return columns;
}

/** Whether the caret is lit at the start of the input line: its columns are the cell's first three. */
export async function caretLit(session) {
  return (await firstInputCell(session)).some((value, i) => i % INPUT_CELL.width < 3 && value > 150);
}

/** Counts the lines of text on screen above the prompt row. */
export async function visibleLines({ env, screen }) {
  const { width, height } = screen;
  const { stdout } = await run("import", ["-window", "root", "-depth", "8", "gray:-"], {
    env,
    encoding: "buffer",
    maxBuffer: width * height * 2,
  });
  let lines = 0;
  let blankRun = Infinity;
  for (let y = 0; y < height - PROMPT_ROW_HEIGHT; y++) {
    const row = stdout.subarray(y * width, (y + 1) * width);
    if (row.some((value) => value > 100)) {
      // Gaps of a pixel or two are inside a line of glyphs, not between lines.
      if (blankRun > 2) lines += 1;
      blankRun = 0;
    } else {
      blankRun += 1;
    }
  }
  return lines;
}

/** Saves the screen above the prompt row (where the caret blinks) to `path` as PNG, and returns the path. */
export async function screenshot({ env, screen }, path) {
  const { width, height } = screen;
  await run("import", ["-window", "root", "-crop", `${width}x${height - PROMPT_ROW_HEIGHT}+0+0`, "+repage", path], { env });
  return path;
}
