// The Windows installer under wine, as a player would use it: installed
// silently into a fresh prefix, played, and removed again.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { userInfo } from "node:os";
import { waitFor } from "../../gtk/tests/desktop-session.mjs";
import { INSTALLER, LOADER, MESSAGE_BOX_READER, SCREEN, WineSession } from "./wine-session.mjs";

const USER = `C:\\users\\${userInfo().username}`;
const INSTALLED = `${USER}\\AppData\\Local\\Programs\\HollowgateDOS`;
const PROGRAM = `${INSTALLED}\\hollowgatedos.exe`;
const SHORTCUT = `${USER}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\HollowgateDOS.lnk`;
const RECORD = `${USER}\\AppData\\Local\\var.evuvovezezuvu.zuz`;
const UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\var.evuvovezezuvu.zuz";

/** The values under a registry key, as `reg query` lists them: { name: value }. */
function registryValues(listing) {
  const values = {};
  for (const match of listing.matchAll(/^\s+(\S+)\s+REG_\w+\s+(.*?)\s*$/gm)) values[match[1]] = match[2];
  return values;
}

/** The number of symbols in a PE file's COFF header: 0 once stripped. */
function symbolCount(file) {
  const bytes = readFileSync(file);
  const header = bytes.readUInt32LE(0x3c) + 4;
  return bytes.readUInt32LE(header + 12);
}

describe("the Windows installer under wine", () => {
  let session;
  before(async () => {
    // No desktop menus of this machine's user are made from the shortcut.
    session = await WineSession.start(SCREEN, { WINEDLLOVERRIDES: "mscoree,mshtml,winemenubuilder.exe=" });
  });
  after(async () => {
    await session?.stop();
  });

  test("installs silently for this user: the program with Microsoft's loader, the Start-menu entry and the installed-apps entry", async () => {
    const setup = session.launch({}, { program: INSTALLER, args: ["/S"] });
    assert.equal(await setup.end(60000), 0, setup.describe());

    assert.deepEqual(readdirSync(session.unixPathOf(INSTALLED)).sort(), [
      "WebView2Loader.dll",
      "copyright.txt",
      "hollowgatedos.exe",
      "uninstall.exe",
    ]);
    assert.equal(symbolCount(session.unixPathOf(PROGRAM)), 0, "the program is stripped");
    assert.deepEqual(readFileSync(session.unixPathOf(`${INSTALLED}\\WebView2Loader.dll`)), readFileSync(LOADER));
    const copyright = readFileSync(session.unixPathOf(`${INSTALLED}\\copyright.txt`), "utf8");
    assert.match(copyright, /^License: OFL-1\.1$/m);
    assert.match(copyright, /^Files: WebView2Loader\.dll\nCopyright: Microsoft Corporation\nLicense: BSD-3-Clause$/m);
    assert.match(copyright, /^ THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS AND CONTRIBUTORS$/m, "the licence's own text");
    assert.ok(existsSync(session.unixPathOf(SHORTCUT)), SHORTCUT);
    assert.ok(readFileSync(session.unixPathOf(SHORTCUT)).includes(Buffer.from("hollowgatedos.exe", "utf16le")));

    const { stdout } = await session.wine("reg", "query", UNINSTALL_KEY);
    const values = registryValues(stdout);
    assert.deepEqual(
      {
        DisplayName: values.DisplayName,
        DisplayVersion: values.DisplayVersion,
        Publisher: values.Publisher,
        DisplayIcon: values.DisplayIcon,
        InstallLocation: values.InstallLocation,
        UninstallString: values.UninstallString,
        QuietUninstallString: values.QuietUninstallString,
      },
      {
        DisplayName: "HollowgateDOS",
        DisplayVersion: "0.1.0",
        Publisher: "The HollowgateDOS developers",
        DisplayIcon: `${PROGRAM},0`,
        InstallLocation: INSTALLED,
        UninstallString: `"${INSTALLED}\\uninstall.exe"`,
        QuietUninstallString: `"${INSTALLED}\\uninstall.exe" /S`,
      },
    );
    const size = Number(values.EstimatedSize);
    const installed = readdirSync(session.unixPathOf(INSTALLED)).reduce(
      (sum, name) => sum + statSync(join(session.unixPathOf(INSTALLED), name)).size,
      0,
    );
    assert.ok(size >= Math.floor(installed / 1024) && size < 100000, `EstimatedSize ${size} KB for ${installed} bytes`);
  });

  test("the installed program ends with 101 and one line without a runtime, and opens its window with one", async () => {
    await session.uninstallRuntime();
    const bare = session.launch({}, { program: session.unixPathOf(PROGRAM) });
    assert.equal(await bare.end(), 101);
    assert.deepEqual(bare.errorLines, ["failed to run app: the WebView2 runtime is not installed"]);

    await session.installRuntime();
    const game = session.launch({}, { program: session.unixPathOf(PROGRAM) });
    try {
      const window = await waitFor(async () => (await session.windows())[0], {
        what: "the installed game's window",
        seen: () => game.describe(),
      });
      assert.deepEqual(await session.geometry(window), { x: 0, y: 0, ...SCREEN });
      await session.x("wmctrl", "-c", "hollowgatedos");
      assert.equal(await game.end(), 0, game.describe());
    } finally {
      game.kill();
    }
  });

  /** Runs the installed copy's uninstaller silently and waits for the program's folder to go. */
  async function uninstall() {
    const uninstaller = session.launch({}, { program: session.unixPathOf(`${INSTALLED}\\uninstall.exe`), args: ["/S"] });
    assert.equal(await uninstaller.end(), 0, uninstaller.describe());
    // The uninstaller runs on from a copy of itself, so that it can delete itself.
    await waitFor(() => !existsSync(session.unixPathOf(INSTALLED)), {
      what: "the program's folder to go",
      seen: () => JSON.stringify(readdirSync(session.unixPathOf(INSTALLED))),
    });
  }

  test("uninstalls silently and keeps the player's record", async () => {
    const record = session.unixPathOf(`${RECORD}\\EBWebView\\Default\\Local Storage`);
    mkdirSync(record, { recursive: true });
    writeFileSync(join(record, "leveldb.log"), "HollowgateDOS_my_data");

    await uninstall();
    assert.ok(!existsSync(session.unixPathOf(SHORTCUT)), SHORTCUT);
    await assert.rejects(session.wine("reg", "query", UNINSTALL_KEY), "the installed-apps entry is gone");
    assert.equal(readFileSync(join(record, "leveldb.log"), "utf8"), "HollowgateDOS_my_data");
  });

  test("run by a player, the installer asks Microsoft's loader for a runtime and offers its download page only where there is none", async () => {
    const cases = [
      { what: "no runtime", setUp: () => session.uninstallRuntime(), offered: true },
      { what: "an installed runtime", setUp: () => session.installRuntime(), offered: false },
    ];
    for (const { what, setUp, offered } of cases) {
      // Each case installs anew: one left from before would pass for it.
      if (existsSync(session.unixPathOf(PROGRAM))) await uninstall();
      await setUp();
      const setup = session.launch({}, { program: INSTALLER });
      try {
        const window = await waitFor(async () => {
          try {
            const { stdout } = await session.x("xdotool", "search", "--onlyvisible", "--name", "^HollowgateDOS Setup");
            return Number(stdout.split("\n")[0]) || null;
          } catch {
            return null;
          }
        }, { what: `${what}: the installer's window`, seen: () => setup.describe() });
        // Install, into the folder it proposes.
        await session.x("xdotool", "windowactivate", "--sync", String(window), "key", "Return");
        const reader = session.launch({}, { program: MESSAGE_BOX_READER, args: ["10", "HollowgateDOS Setup"] });
        await reader.end(30000);
        assert.ok(existsSync(session.unixPathOf(PROGRAM)), `${what}: installed`);
        // NSIS ends the box's lines with CR LF.
        assert.deepEqual(
          reader.lines.map((line) => line.replace(/\r$/, "")),
          offered
            ? [
                "HollowgateDOS Setup",
                "HollowgateDOS needs the Microsoft Edge WebView2 Runtime 94.0.992.31 or later, which this computer does not have.",
                "",
                "Open its download page now?",
              ]
            : ["no message box"],
          what,
        );
      } finally {
        setup.kill();
        await setup.end();
      }
    }
  });
});
