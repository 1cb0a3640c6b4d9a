// Pictures of full-width art in the real program on common screens: drawn
// smaller where the screen is narrow, never wrapped, cells kept in line; and
// drawn in the console faces the page carries, whatever fonts the machine has.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DesktopSession } from "../../../testing/desktop-session.mjs";
import { waitFor } from "../../../testing/waiting.mjs";

const SCREENS = [
  { width: 1024, height: 768 },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
  { width: 2560, height: 1440 },
  { width: 2560, height: 1440, env: { GDK_SCALE: "2" } },
];

/** Visits the whale and the shop; checks that both pictures fit, unwrapped and lined up. */
async function visitPictures(session, game) {
  for (const line of ["browser", "brw.deepwhale.nook", "brw.duredud.nook"]) await session.command(game, line);
  const whale = game.pictures.filter((line) => [...line.picture].length === 88);
  const banner = game.pictures.filter((line) => [...line.picture].length === 46);
  assert.equal(whale.length, 30, game.describe());
  assert.equal(banner.length, 5, game.describe());
  for (const picture of [whale, banner]) {
    for (const line of picture) {
      assert.equal(line.rows, 1, `wraps: ${line.picture}`);
      assert.ok(line.right <= line.width, `runs past the window (${line.right} > ${line.width})`);
      assert.ok(Math.abs(line.right - picture[0].right) < 0.5, "every line ends under the first one's end");
    }
  }
  for (const line of ["exit", "exit", "shutdown"]) await session.type(line);
  assert.equal((await game.end()).code, 0, game.describe());
}

// A user's font settings that leave out the system's copies of both faces,
// as on a machine that never had them.
const WITHOUT_CONSOLE_FACES = `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>/usr/share/fonts/*/unifont/*</glob>
      <glob>/usr/share/fonts/*/dotgothic16/*</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
`;

describe("pictures in the game window", () => {
  for (const { width, height, env = {} } of SCREENS) {
    const scale = env.GDK_SCALE ? `, GDK_SCALE=${env.GDK_SCALE}` : "";
    test(`at ${width} × ${height}${scale} the whale and the shop banner fit without wrapping`, async () => {
      const session = await DesktopSession.start({ width, height });
      try {
        await visitPictures(session, await session.startGame(env));
      } finally {
        await session.stop();
      }
    });
  }

  test("with the machine's copies of the console faces left out, the page draws in the faces it carries", async () => {
    const session = await DesktopSession.start();
    try {
      const config = join(session.scratch, "config");
      mkdirSync(join(config, "fontconfig"), { recursive: true });
      writeFileSync(join(config, "fontconfig", "fonts.conf"), WITHOUT_CONSOLE_FACES);
      const game = await session.startGame({ XDG_CONFIG_HOME: config });
      await waitFor(() => game.faces, { what: "the console faces' report", seen: () => game.describe() });
      assert.deepEqual(game.faces.faces, { clacon: "loaded", Pixel: "loaded" }, game.describe());
      // Unifont’s cells: half a cell for ASCII, a whole one for full-width forms.
      assert.deepEqual(game.faces.cells, [10, 10, 20]);
      await visitPictures(session, game);
    } finally {
      await session.stop();
    }
  });
});
