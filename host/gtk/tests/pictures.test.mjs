// Pictures of full-width art in the real program on common screens: drawn
// smaller where the screen is narrow, never wrapped, cells kept in line.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { DesktopSession } from "./desktop-session.mjs";

const SCREENS = [
  { width: 1024, height: 768 },
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
  { width: 2560, height: 1440 },
  { width: 2560, height: 1440, env: { GDK_SCALE: "2" } },
];

describe("pictures in the game window", () => {
  for (const { width, height, env = {} } of SCREENS) {
    const scale = env.GDK_SCALE ? `, GDK_SCALE=${env.GDK_SCALE}` : "";
    test(`at ${width} × ${height}${scale} the whale and the shop banner fit without wrapping`, async () => {
      const session = await DesktopSession.start({ width, height });
      try {
        const game = await session.startGame(env);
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
      } finally {
        await session.stop();
      }
    });
  }
});
