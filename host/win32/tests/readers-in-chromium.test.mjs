// The page as the readers of Windows' web view (Chromium's engine) get it:
// only through what the page itself tells them. Played by ear in Debian's
// Chromium with this machine's Orca, the nearest check here (Narrator and
// NVDA cannot run here); the Debian 13 tree plays it with Orca 48 too.
import { after, before, describe, test } from "node:test";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { DesktopSession } from "../../../testing/desktop-session.mjs";
import { TITLE, assertEveryAnswerTold, keepSpeechServerOut, playByEar, playWithOrca } from "../../../testing/orca.mjs";
import { servePage, showInChromium } from "../../../testing/page-in-chromium.mjs";

describe("the page in Chromium, played with Orca", { skip: !existsSync("/usr/bin/chromium") && "no Chromium here" }, () => {
  let session;
  let home;
  let served;
  before(async () => {
    session = await DesktopSession.start();
    home = mkdtempSync(join(tmpdir(), "hollowgate-chromium-orca-"));
    keepSpeechServerOut(home);
    served = await servePage();
  });
  after(async () => {
    await session?.stop();
    served?.close();
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  });

  test("tells each answer once, whole and in order, a picture by its description, without the echo, through the page's own live region", async () => {
    const env = { ...session.env, HOME: home };
    delete env.NO_AT_BRIDGE;
    const said = await playWithOrca({ command: ["orca"], env, debugFile: join(home, "orca.debug") }, async () => {
      const chromium = showInChromium(session, { env, url: served.url, folder: home });
      await playByEar(session, { pace: 3000 });
      // Without a host, the page stays after its farewell.
      await new Promise((resolve) => setTimeout(resolve, 2000));
      const ended = new Promise((resolve) => chromium.once("exit", resolve));
      chromium.kill("SIGKILL");
      await ended;
    });
    assertEveryAnswerTold(said, { window: TITLE });
  });
});
