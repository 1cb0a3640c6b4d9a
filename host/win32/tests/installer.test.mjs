// The Windows installer under wine, as a player would use it: installed
// silently into a fresh prefix, played, updated to a later version (also while
// the game runs), and removed again.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { userInfo } from "node:os";
import { waitFor } from "../../../testing/waiting.mjs";
import { FILE_HOLDER, INSTALLER, LATER_INSTALLER, LOCK_HOLDER, LATER_PACKED_PROGRAM, LATER_VERSION, LOADER, MESSAGE_BOX_READER, PACKED_PROGRAM, SCREEN, VERSION, WineSession } from "./wine-session.mjs";

const USER = `C:\\users\\${userInfo().username}`;
const INSTALLED = `${USER}\\AppData\\Local\\Programs\\HollowgateDOS`;
const PROGRAM = `${INSTALLED}\\hollowgatedos.exe`;
const SHORTCUT = `${USER}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\HollowgateDOS.lnk`;
const RECORD = `${USER}\\AppData\\Local\\var.evuvovezezuvu.zuz`;
const INSTALLED_APPS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const UNINSTALL_KEY = `${INSTALLED_APPS}\\var.evuvovezezuvu.zuz`;
const START_MENU = `${USER}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs`;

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
    await installSilently(INSTALLER);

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
        DisplayVersion: VERSION,
        Publisher: "The HollowgateDOS developers",
        DisplayIcon: `${PROGRAM},0`,
        InstallLocation: INSTALLED,
        UninstallString: `"${INSTALLED}\\uninstall.exe" _?=${INSTALLED}`,
        QuietUninstallString: `"${INSTALLED}\\uninstall.exe" /S _?=${INSTALLED}`,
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
  async function uninstall(folder = INSTALLED) {
    const uninstaller = session.launch({}, { program: session.unixPathOf(`${folder}\\uninstall.exe`), args: ["/S"] });
    assert.equal(await uninstaller.end(), 0, uninstaller.describe());
    // The uninstaller runs on from a copy of itself, so that it can delete itself.
    await waitFor(() => !existsSync(session.unixPathOf(folder)), {
      what: "the program's folder to go",
      seen: () => JSON.stringify(readdirSync(session.unixPathOf(folder))),
    });
  }

  /** Leaves a record where the game's web view keeps it; returns what reads it back. */
  function leaveRecord() {
    const record = session.unixPathOf(`${RECORD}\\EBWebView\\Default\\Local Storage`);
    mkdirSync(record, { recursive: true });
    writeFileSync(join(record, "leveldb.log"), "HollowgateDOS_my_data");
    return () => readFileSync(join(record, "leveldb.log"), "utf8");
  }

  async function installSilently(installer, ...args) {
    const setup = session.launch({}, { program: installer, args: ["/S", ...args] });
    assert.equal(await setup.end(60000), 0, setup.describe());
  }

  /** The installer's (or uninstaller's) own window, told from its message boxes (which bear the same title) by its size. */
  async function installerWindow(setup, what, title = "HollowgateDOS Setup") {
    return waitFor(async () => {
      try {
        const { stdout } = await session.x("xdotool", "search", "--onlyvisible", "--name", `^${title}`);
        for (const window of stdout.split("\n").filter(Boolean).map(Number)) {
          if ((await session.geometry(window)).height > 300) return window;
        }
      } catch {
        // not up yet
      }
      return null;
    }, { what: `${what}: the installer's window`, seen: () => setup.describe() });
  }

  /** Starts `installer` as a player would and waits for its window. */
  async function startInstaller(installer, what) {
    const setup = session.launch({}, { program: installer });
    return { setup, window: await installerWindow(setup, what) };
  }

  /** Every entry in the installed apps that is the game's: [{ DisplayVersion, InstallLocation, ... }]. */
  async function gameEntries() {
    const { stdout } = await session.wine("reg", "query", INSTALLED_APPS, "/s");
    return stdout
      .split(/\r?\n(?=HKEY_)/)
      .map(registryValues)
      .filter((values) => values.DisplayName === "HollowgateDOS");
  }

  const shortcuts = () => readdirSync(session.unixPathOf(START_MENU)).filter((name) => /hollowgate/i.test(name));

  test("uninstalls silently and keeps the player's record", async () => {
    const record = leaveRecord();

    await uninstall();
    assert.ok(!existsSync(session.unixPathOf(SHORTCUT)), SHORTCUT);
    await assert.rejects(session.wine("reg", "query", UNINSTALL_KEY), "the installed-apps entry is gone");
    assert.equal(record(), "HollowgateDOS_my_data");
  });

  /** Runs the quiet uninstall as an administrator's script does: the installed-apps entry's command as written, in a batch file, waited for. */
  async function quietUninstall() {
    const { QuietUninstallString: quiet } = registryValues((await session.wine("reg", "query", UNINSTALL_KEY)).stdout);
    const script = "C:\\users\\Public\\remove-the-game.bat";
    writeFileSync(session.unixPathOf(script), `${quiet}\r\n`);
    const uninstaller = session.launch({}, { program: "cmd", args: ["/c", script] });
    return { status: await uninstaller.end(30000), uninstaller };
  }

  /** What the temporary folder holds. */
  async function temporaryFiles() {
    const { stdout } = await session.wine("cmd", "/c", "echo", "%TEMP%");
    return readdirSync(session.unixPathOf(stdout.trim()), { recursive: true }).sort();
  }

  /** Waits until the temporary folder holds what it held (`before`): the script that removed the game goes with its last line. */
  async function temporaryFolderAsBefore(before) {
    await waitFor(async () => isDeepStrictEqual(await temporaryFiles(), before), {
      what: "the temporary folder as it was",
      seen: async () => JSON.stringify({ before, now: await temporaryFiles() }),
    });
  }

  test("the quiet uninstall, run as the installed-apps entry gives it while the game runs, closes the game and ends once it has removed it, leaving nothing in the temporary folder", async () => {
    await installSilently(INSTALLER);
    const record = leaveRecord();
    const temporary = await temporaryFiles();
    const game = session.launch({}, { program: session.unixPathOf(PROGRAM) });
    try {
      await waitFor(async () => (await session.windows())[0], { what: "the installed game's window", seen: () => game.describe() });
      const { status, uninstaller } = await quietUninstall();
      assert.equal(status, 0, uninstaller.describe());
      // Already when the command returns, not later.
      assert.ok(!game.running, `the game is closed: ${game.describe()}`);
      assert.ok(!existsSync(session.unixPathOf(PROGRAM)), PROGRAM);
      assert.ok(!existsSync(session.unixPathOf(SHORTCUT)), SHORTCUT);
      await assert.rejects(session.wine("reg", "query", UNINSTALL_KEY), "the installed-apps entry is gone");
      assert.equal(await game.end(), 0, `closed as the desktop closes it: ${game.describe()}`);
      // Its own file, which it cannot delete while it runs, and the folder go a moment later.
      await waitFor(() => !existsSync(session.unixPathOf(INSTALLED)), {
        what: "the uninstaller's own file and the folder to go",
        seen: () => JSON.stringify(readdirSync(session.unixPathOf(INSTALLED))),
      });
      assert.equal(record(), "HollowgateDOS_my_data", "the record stays");
      await temporaryFolderAsBefore(temporary);
    } finally {
      game.kill();
    }
  });

  test("run by a player as Settings → Apps runs it, the uninstaller removes the game, and once its window is closed its own file and folder, leaving nothing in the temporary folder", async () => {
    await installSilently(INSTALLER);
    const temporary = await temporaryFiles();
    const { UninstallString: command } = registryValues((await session.wine("reg", "query", UNINSTALL_KEY)).stdout);
    const script = "C:\\users\\Public\\remove-as-a-player.bat";
    writeFileSync(session.unixPathOf(script), `${command}\r\n`);
    const uninstaller = session.launch({}, { program: "cmd", args: ["/c", script] });
    try {
      const window = await installerWindow(uninstaller, "the uninstaller", "HollowgateDOS Uninstall");
      // Uninstall, on its first page.
      await session.x("xdotool", "windowactivate", "--sync", String(window), "key", "Return");
      await waitFor(() => !existsSync(session.unixPathOf(PROGRAM)), { what: "the program to go", seen: () => uninstaller.describe() });
      await assert.rejects(session.wine("reg", "query", UNINSTALL_KEY), "the installed-apps entry is gone");
      // A player may read the last page a while: longer than the last step waits for the uninstaller to end.
      await new Promise((resolve) => setTimeout(resolve, 11000));
      assert.ok(uninstaller.running, uninstaller.describe());
      await session.x("xdotool", "windowactivate", "--sync", String(window), "key", "Return");
      assert.equal(await uninstaller.end(30000), 0, uninstaller.describe());
      await waitFor(() => !existsSync(session.unixPathOf(INSTALLED)), {
        what: "the uninstaller's own file and the folder to go",
        seen: () => JSON.stringify(readdirSync(session.unixPathOf(INSTALLED))),
      });
      await temporaryFolderAsBefore(temporary);
    } finally {
      uninstaller.kill();
    }
  });

  /** Runs `body` while `program` (a holder of a lock or a file) holds what it holds. */
  async function whileHeld(program, args, body) {
    const holder = session.launch({}, { program, args });
    try {
      await waitFor(() => holder.lines.includes("holding"), { what: `${program} holding`, seen: () => holder.describe() });
      await body();
    } finally {
      holder.child.stdin.end();
      await holder.end();
    }
  }

  /** Nothing of the installed game was removed: its files, shortcut and installed-apps entry. */
  async function assertNothingRemoved() {
    assert.deepEqual(readdirSync(session.unixPathOf(INSTALLED)).sort(), ["WebView2Loader.dll", "copyright.txt", "hollowgatedos.exe", "uninstall.exe"]);
    assert.deepEqual(readFileSync(session.unixPathOf(PROGRAM)), readFileSync(PACKED_PROGRAM), "the program stays");
    assert.ok(existsSync(session.unixPathOf(SHORTCUT)), SHORTCUT);
    assert.equal((await gameEntries())[0]?.InstallLocation, INSTALLED, "the installed-apps entry stays");
  }

  test("the quiet uninstall, where the program cannot be deleted (held open, as a copy started again holds it), removes nothing, keeps the installed-apps entry and ends with 2", async () => {
    await installSilently(INSTALLER);
    await whileHeld(FILE_HOLDER, [PROGRAM], async () => {
      const { status, uninstaller } = await quietUninstall();
      assert.equal(status, 2, uninstaller.describe());
      await assertNothingRemoved();
    });
    await uninstall();
  });

  test("the quiet uninstall, where the game holds its lock but does not close (no window), gives up after 10 s with 2 and removes nothing", async () => {
    await installSilently(INSTALLER);
    await whileHeld(LOCK_HOLDER, [], async () => {
      const started = Date.now();
      const { status, uninstaller } = await quietUninstall();
      const took = Date.now() - started;
      assert.equal(status, 2, uninstaller.describe());
      assert.ok(took >= 10000 && took < 25000, `gave up after ${took} ms`);
      await assertNothingRemoved();
    });
    await uninstall();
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
      const { setup, window } = await startInstaller(INSTALLER, what);
      try {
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

  test("a later version installs over an earlier one, silently or run by a player: one installed-apps entry and one shortcut, to the later program in the earlier one's folder, and the record kept", async () => {
    assert.notDeepEqual(readFileSync(LATER_PACKED_PROGRAM), readFileSync(PACKED_PROGRAM), "the two versions' programs differ");
    const cases = [
      { how: "silently", folder: INSTALLED },
      { how: "run by a player", folder: "C:\\Games\\HollowgateDOS" },
    ];
    for (const { how, folder } of cases) {
      if (existsSync(session.unixPathOf(PROGRAM))) await uninstall();
      await session.installRuntime();
      // NSIS takes the folder as the last argument, unquoted.
      await installSilently(INSTALLER, ...(folder === INSTALLED ? [] : [`/D=${folder}`]));
      const record = leaveRecord();

      if (how === "silently") {
        await installSilently(LATER_INSTALLER);
      } else {
        const { setup, window } = await startInstaller(LATER_INSTALLER, how);
        try {
          // Install, into the folder it proposes.
          await session.x("xdotool", "windowactivate", "--sync", String(window), "key", "Return");
          // Its version is written after the files and the shortcut.
          await waitFor(async () => (await gameEntries())[0]?.DisplayVersion === LATER_VERSION, { what: `${how}: the later version's entry` });
        } finally {
          setup.kill();
          await setup.end();
        }
      }

      const entries = await gameEntries();
      assert.deepEqual(entries.map(({ DisplayVersion, InstallLocation }) => ({ DisplayVersion, InstallLocation })), [{ DisplayVersion: LATER_VERSION, InstallLocation: folder }], how);
      assert.deepEqual(readFileSync(session.unixPathOf(`${folder}\\hollowgatedos.exe`)), readFileSync(LATER_PACKED_PROGRAM), `${how}: the later program`);
      assert.deepEqual(shortcuts(), ["HollowgateDOS.lnk"], how);
      assert.ok(readFileSync(session.unixPathOf(SHORTCUT)).includes(Buffer.from(`${folder}\\hollowgatedos.exe`, "utf16le")), `${how}: the shortcut starts ${folder}\\hollowgatedos.exe`);
      if (folder !== INSTALLED) assert.ok(!existsSync(session.unixPathOf(INSTALLED)), `${how}: no second copy in the default folder`);
      assert.equal(record(), "HollowgateDOS_my_data", how);
      await uninstall(folder);
    }
  });

  test("while the game runs, the installer changes nothing: silently it gives up with 2, a player is asked to close it first", async () => {
    await session.installRuntime();
    await installSilently(INSTALLER);
    const game = session.launch({}, { program: session.unixPathOf(PROGRAM) });
    const running = [
      "HollowgateDOS Setup",
      "HollowgateDOS is running. Close it, then choose Retry.",
    ];
    try {
      await waitFor(async () => (await session.windows())[0], { what: "the installed game's window", seen: () => game.describe() });
      const unchanged = async (what) => {
        assert.deepEqual(readFileSync(session.unixPathOf(PROGRAM)), readFileSync(PACKED_PROGRAM), `${what}: the program is the earlier one`);
        assert.equal((await gameEntries())[0]?.DisplayVersion, VERSION, what);
      };

      const silent = session.launch({}, { program: LATER_INSTALLER, args: ["/S"] });
      assert.equal(await silent.end(60000), 2, silent.describe());
      await unchanged("the silent installer");

      const setup = session.launch({}, { program: LATER_INSTALLER });
      try {
        const answer = async (button) => {
          const reader = session.launch({}, { program: MESSAGE_BOX_READER, args: ["20", "HollowgateDOS Setup", button] });
          await reader.end(30000);
          return reader.lines.map((line) => line.replace(/\r$/, ""));
        };
        assert.deepEqual(await answer("retry"), running, "asked while the game runs");
        assert.deepEqual(await answer("retry"), running, "asked again: the game still runs");
        await unchanged("the player's installer, asked twice");

        await session.x("wmctrl", "-c", "hollowgatedos");
        assert.equal(await game.end(), 0, game.describe());
        assert.deepEqual(await answer("retry"), running, "the box still up as the game closed");
        const window = await installerWindow(setup, "the game closed and Retry chosen");
        await session.x("xdotool", "windowactivate", "--sync", String(window), "key", "Return");
        await waitFor(async () => (await gameEntries())[0]?.DisplayVersion === LATER_VERSION, { what: "the later version's entry" });
        assert.deepEqual(readFileSync(session.unixPathOf(PROGRAM)), readFileSync(LATER_PACKED_PROGRAM));
      } finally {
        setup.kill();
        await setup.end();
      }
    } finally {
      game.kill();
    }
    await uninstall();
  });
});
