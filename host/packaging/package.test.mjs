// Installs the built .deb on this machine, plays the installed program in a
// virtual desktop, and removes the package again. Needs root or sudo.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { promisify } from "node:util";
import { gunzipSync } from "node:zlib";
import { DesktopSession } from "../../testing/desktop-session.mjs";
import { waitFor } from "../../testing/waiting.mjs";

const run = promisify(execFile);
const BUILD = new URL("../../build/", import.meta.url).pathname;
const APP_ID = "var.evuvovezezuvu.zuz";
const ICONS = (size) => `/usr/share/icons/hicolor/${size}/apps/${APP_ID}`;
const INSTALLED = {
  program: "/usr/games/hollowgatedos",
  manual: "/usr/share/man/man6/hollowgatedos.6.gz",
  copyright: "/usr/share/doc/hollowgatedos/copyright",
  changelog: "/usr/share/doc/hollowgatedos/changelog.gz",
  desktopEntry: `/usr/share/applications/${APP_ID}.desktop`,
  icon: `${ICONS("64x64")}.png`,
  icon128: `${ICONS("128x128")}.png`,
  icon256: `${ICONS("256x256")}.png`,
  scalableIcon: `${ICONS("scalable")}.svg`,
  metainfo: `/usr/share/metainfo/${APP_ID}.metainfo.xml`,
};

function asRoot(command, ...args) {
  const root = process.getuid() === 0;
  return run(root ? command : "sudo", root ? args : [command, ...args], {
    env: { ...process.env, DEBIAN_FRONTEND: "noninteractive" },
  });
}

describe("the Debian package", () => {
  before(async () => {
    const [deb] = readdirSync(BUILD).filter((name) => /^hollowgatedos_.*\.deb$/.test(name));
    assert.ok(deb, "cpack has built the package");
    await asRoot("apt-get", "install", "-y", `${BUILD}${deb}`);
  });
  after(() => asRoot("apt-get", "remove", "-y", "hollowgatedos").catch(() => {}));

  test("passes lintian with no error or warning", async () => {
    const [deb] = readdirSync(BUILD).filter((name) => /^hollowgatedos_.*\.deb$/.test(name));
    // A lintian that cannot unpack or check prints no E: line either: its status tells.
    const { stdout, stderr, code = 0 } = await run("lintian", ["--fail-on", "error,warning", `${BUILD}${deb}`]).catch((failure) => failure);
    assert.doesNotMatch(stdout, /^[EW]: /m, stdout + stderr);
    assert.equal(code, 0, `lintian ended with ${code}: ${stdout}${stderr}`);
  });

  test("installs the program, a valid desktop entry, the icons, the manual and AppStream data", async () => {
    for (const path of Object.values(INSTALLED)) assert.ok(existsSync(path), path);
    await run("desktop-file-validate", [INSTALLED.desktopEntry]);
    await run("appstreamcli", ["validate", "--pedantic", "--no-net", INSTALLED.metainfo]);
    const entry = readFileSync(INSTALLED.desktopEntry, "utf8");
    const lines = ["Name=HollowgateDOS", "Categories=Game;", `Icon=${APP_ID}`, "Exec=hollowgatedos", "StartupNotify=true", "X-GNOME-SingleWindow=true"];
    for (const line of lines) {
      assert.ok(entry.includes(`${line}\n`), line);
    }
    for (const [icon, size] of [[INSTALLED.icon, 64], [INSTALLED.icon128, 128], [INSTALLED.icon256, 256]]) {
      const png = readFileSync(icon);
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], icon);
    }
    // The console faces travel inside the program: no font package is needed,
    // and the copyright file carries both faces' terms.
    const { stdout: depends } = await run("dpkg-query", ["-W", "-f", "${Depends}", "hollowgatedos"]);
    assert.doesNotMatch(depends, /fonts-/, depends);
    const copyright = readFileSync(INSTALLED.copyright, "utf8");
    for (const line of ["Files: console-faces/unifont", "Files: console-faces/dotgothic16", "License: OFL-1.1"]) {
      assert.ok(copyright.includes(`${line}\n`), line);
    }
    const manual = gunzipSync(readFileSync(INSTALLED.manual)).toString();
    assert.match(manual, /^\.TH HOLLOWGATEDOS 6 /);
    assert.match(manual, /^\.SH EXIT STATUS$/m);
  });

  test("the installed program plays and shuts down with status 0", async () => {
    const session = await DesktopSession.start();
    try {
      // The installed program reports nothing: it is read from the screen.
      const game = session.launch({}, { program: INSTALLED.program });
      const window = await waitFor(async () => (await session.windows())[0], { what: "the game window", seen: () => game.describe() });
      const { stdout } = await session.x("xprop", "-id", window, "WM_CLASS");
      assert.match(stdout, new RegExp(`"${APP_ID.replaceAll(".", "\\.")}"`));
      await session.waitUntilInputReady(game);
      await session.type("help");
      await session.waitForVisibleLines(7, game);
      await session.type("shutdown");
      assert.equal((await game.end()).code, 0, game.describe());
    } finally {
      await session.stop();
    }
  });

  test("removing the package takes the program away", async () => {
    await asRoot("apt-get", "remove", "-y", "hollowgatedos");
    for (const path of Object.values(INSTALLED)) assert.ok(!existsSync(path), path);
  });
});
