// The Windows executable under wine: finding the runtime through Microsoft's
// loader, failing with one line, the fullscreen window, the single-instance
// guard, and the web view used as the runtime documents it. The WebView2
// runtime itself is not available here; a stand-in of our own takes its place.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import vm from "node:vm";
import { userInfo } from "node:os";
import { waitFor } from "../../../testing/waiting.mjs";
import { LOCK_HOLDER, MESSAGE_BOX_READER, PROGRAM, RUNTIMES, SCREEN, WineSession } from "./wine-session.mjs";

// Wine names the Windows user after the Unix one.
const DATA_FOLDER = `C:\\users\\${userInfo().username}\\AppData\\Local\\var.evuvovezezuvu.zuz`;
// The page as served, its console faces inside.
const PAGE_BYTES = statSync(new URL("../../../build-windows/page/index.html", import.meta.url)).size;
const standinCall = (runtimeType, folder = DATA_FOLDER) =>
  `stand-in runtime: called with checkRunningInstance=1 runtimeType=${runtimeType} userDataFolder=${folder} options=none handler=given`;
const POLICY_RUNTIME = "C:\\policy-runtime";
const TOO_OLD = `failed to run app: the WebView2 runtime ${RUNTIMES.old.version} is too old: the game needs 94.0.992.31 or later`;
/** Standard error without the stand-in's prefix. */
const reported = (game) => game.errorLines.map((line) => line.replace(/^stand-in runtime: /, ""));

describe("the Windows host under wine", () => {
  let session;
  before(async () => {
    session = await WineSession.start();
  });
  after(async () => {
    await session?.stop();
  });

  /** Starts the game with the stand-in runtime holding it at its window. */
  async function startGame(envChanges = {}) {
    const game = session.launch(envChanges);
    game.window = await waitFor(async () => (await session.windows())[0], {
      what: "the game window",
      seen: () => game.describe(),
    });
    return game;
  }

  test("without a runtime it ends with status 101 and one line, before any window", async () => {
    await session.uninstallRuntime();
    const game = session.launch();
    assert.equal(await game.end(), 101);
    assert.deepEqual(game.errorLines, ["failed to run app: the WebView2 runtime is not installed"]);
    assert.deepEqual(await session.windows(), []);
    const reader = session.launch({}, { program: MESSAGE_BOX_READER, args: ["0"] });
    assert.equal(await reader.end(), 1);
    assert.deepEqual(reader.lines, ["no message box"], "from a console the line is enough");
  });

  test("started from its icon, with no console, a failure also shows in a message box", async () => {
    const cases = [
      {
        what: "no runtime",
        setUp: () => session.uninstallRuntime(),
        env: {},
        box: [
          "HollowgateDOS",
          "HollowgateDOS needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.",
          "",
          "Get it from https://developer.microsoft.com/microsoft-edge/webview2/ and start HollowgateDOS again.",
        ],
      },
      {
        what: "a runtime that refuses",
        setUp: () => session.installRuntime(),
        env: { HOLLOWGATE_STANDIN_MODE: "refuse" },
        box: [
          "HollowgateDOS",
          "HollowgateDOS could not go on:",
          "",
          "failed to run app: the WebView2 runtime did not start (0x80004005)",
        ],
      },
      {
        what: "a runtime too old for the game",
        setUp: async () => {
          session.placeRuntime(POLICY_RUNTIME, "old");
          await session.setRuntimePolicy("hollowgatedos_probe.exe", POLICY_RUNTIME);
        },
        env: {},
        box: [
          "HollowgateDOS",
          "HollowgateDOS needs a newer Microsoft Edge WebView2 Runtime:",
          "",
          TOO_OLD,
          "",
          "Get it from https://developer.microsoft.com/microsoft-edge/webview2/ and start HollowgateDOS again.",
        ],
      },
      {
        what: "the web view's browser process ending while the game runs",
        setUp: () => session.setRuntimePolicy("hollowgatedos_probe.exe"),
        env: { HOLLOWGATE_STANDIN_MODE: "processes-fail", HOLLOWGATE_STANDIN_FAILURES: "0" },
        box: [
          "HollowgateDOS",
          "HollowgateDOS could not go on:",
          "",
          "failed to run app: the web view's browser process ended",
        ],
      },
    ];
    for (const { what, setUp, env, box } of cases) {
      await setUp();
      const game = session.launch(env, { withoutConsole: true });
      const reader = session.launch({}, { program: MESSAGE_BOX_READER });
      assert.equal(await reader.end(30000), 0, `${what}: ${reader.lines}`);
      assert.deepEqual(reader.lines, box, what);
      assert.equal(await game.end(), 101, what);
    }
  });

  test("at 96 and 144 DPI the window is drawn at the screen's own DPI, covers it, and the web view fills it", async () => {
    await session.installRuntime();
    try {
      for (const dpi of [96, 144]) {
        await session.setDpi(dpi);
        const game = await startGame({ HOLLOWGATE_STANDIN_MODE: "web-view" });
        try {
          await waitFor(() => game.dpi && game.errorLines.some((line) => line.includes("web view bounds")), {
            what: `the web view at ${dpi} DPI`,
            seen: () => game.describe(),
          });
          assert.deepEqual(game.dpi, { window: dpi, awareness: 2 }, "per-monitor aware, at the screen's DPI");
          assert.deepEqual(await session.geometry(game.window), { x: 0, y: 0, ...SCREEN });
          assert.ok(
            game.errorLines.includes(`stand-in runtime: web view bounds 0,0 ${SCREEN.width}x${SCREEN.height}`),
            game.describe(),
          );
        } finally {
          game.kill();
          await game.end();
        }
      }
    } finally {
      await session.setDpi(96);
    }
  });

  test("Microsoft's loader finds the runtime, or says why there is none to use, and each failure ends with 101", async () => {
    await session.installRuntime();
    session.placeRuntime(POLICY_RUNTIME);
    const didNotStart = "failed to run app: the WebView2 runtime did not start (0x80004005)";
    // The loader tries a refused or failed creation once more before it gives up.
    const cases = [
      {
        what: "installed runtime refusing the call",
        env: { HOLLOWGATE_STANDIN_MODE: "refuse" },
        lines: [standinCall(0), standinCall(0), didNotStart],
      },
      {
        what: "a runtime named by the machine's policy for this program, as a fixed-version runtime",
        policy: POLICY_RUNTIME,
        env: { HOLLOWGATE_STANDIN_MODE: "refuse" },
        lines: [standinCall(1), standinCall(1), didNotStart],
      },
      {
        what: "a policy naming a folder that holds no runtime, although one is installed",
        policy: "C:\\no-runtime",
        env: {},
        lines: ["failed to run app: the WebView2 runtime is not installed"],
      },
      {
        what: "a runtime older than the game needs, before any window",
        policy: "C:\\old-runtime",
        place: () => session.placeRuntime("C:\\old-runtime", "old"),
        env: {},
        lines: [TOO_OLD],
      },
      {
        what: "environment failing later, through the event loop",
        env: { HOLLOWGATE_STANDIN_MODE: "fail-later" },
        lines: [standinCall(0), standinCall(0), "failed to run app: the WebView2 environment could not be created (0x80070005)"],
      },
      {
        what: "environment that cannot make a web view for the window",
        env: { HOLLOWGATE_STANDIN_MODE: "no-web-view" },
        lines: [
          standinCall(0),
          "stand-in runtime: web view asked for window 1, background A255 R0 G0 B0 from the first frame",
          "failed to run app: the web view could not be created (0x80004005)",
        ],
      },
      {
        what: "a runtime whose web view lacks the settings the game turns off",
        env: { HOLLOWGATE_STANDIN_MODE: "web-view", HOLLOWGATE_STANDIN_SETTINGS: "5" },
        lines: [
          standinCall(0),
          "stand-in runtime: web view asked for window 1, background A255 R0 G0 B0 from the first frame",
          "stand-in runtime: background A255 R0 G0 B0",
          `stand-in runtime: web view bounds 0,0 ${SCREEN.width}x${SCREEN.height}`,
          "stand-in runtime: web view closed, window shown 0",
          "failed to run app: the WebView2 runtime lacks the settings the game needs; it needs 94.0.992.31 or later",
        ],
      },
    ];
    try {
      for (const { what, policy, place, env, lines } of cases) {
        place?.();
        await session.setRuntimePolicy("hollowgatedos_probe.exe", policy);
        const game = session.launch(env);
        assert.equal(await game.end(), 101, what);
        assert.deepEqual(game.errorLines, lines, what);
        assert.deepEqual(await session.windows(), [], `${what}: no window is left`);
      }
    } finally {
      await session.setRuntimePolicy("hollowgatedos_probe.exe");
    }
  });

  test("the program imports the environment from Microsoft's loader, which sits beside it", () => {
    const imports = execFileSync("x86_64-w64-mingw32-objdump", ["-p", PROGRAM], { encoding: "utf8", maxBuffer: 1 << 28 });
    const loader = imports.match(/DLL Name: WebView2Loader\.dll\n([\s\S]*?)\n\n/);
    assert.ok(loader, "WebView2Loader.dll is imported");
    const names = [...loader[1].matchAll(/^\s+\w+\s+\d+\s+(\w+)$/gm)].map((match) => match[1]).sort();
    assert.deepEqual(names, [
      "CompareBrowserVersions",
      "CreateCoreWebView2EnvironmentWithOptions",
      "GetAvailableCoreWebView2BrowserVersionString",
    ]);
    assert.doesNotMatch(imports, /EmbeddedBrowserWebView/i, "the runtime is reached through the loader only");
    assert.ok(statSync(join(PROGRAM, "..", "WebView2Loader.dll")).isFile());
  });

  test("window main is fullscreen and undecorated on its monitor, and a close request ends with 0", async () => {
    await session.installRuntime();
    const game = await startGame();
    try {
      assert.deepEqual(await session.geometry(game.window), { x: 0, y: 0, ...SCREEN });
      assert.deepEqual(await session.frameExtents(game.window), [0, 0, 0, 0]);
      const { stdout: state } = await session.x("xprop", "-id", String(game.window), "_NET_WM_STATE", "_NET_WM_ICON");
      assert.match(state, /_NET_WM_STATE_FULLSCREEN/);
      assert.match(state, /Icon \(32 x 32\)/, "the window carries the executable's icon");
      assert.equal(await session.activeWindow(), game.window);
      await session.x("wmctrl", "-c", "hollowgatedos");
      assert.equal(await game.end(), 0);
      assert.deepEqual(game.errorLines, [standinCall(0)]);
    } finally {
      game.kill();
    }
  });

  test("a second launch hands over its directory and arguments, ends with 0, and the window comes back to the front", async () => {
    await session.installRuntime();
    const game = await startGame();
    try {
      await session.x("xdotool", "windowminimize", String(game.window));
      await waitFor(async () => (await session.windows()).length === 0, { what: "the window to be minimised" });

      const directory = join(session.scratch, "dir with ü");
      mkdirSync(directory, { recursive: true });
      const second = session.launch({}, { args: ["two words", "a|b", "ü", ""], cwd: directory });
      assert.equal(await second.end(), 0);
      assert.deepEqual(second.errorLines, [], "the second launch says nothing and calls no runtime");

      await waitFor(() => game.forwarded.length === 1, { what: "the forwarded launch", seen: () => game.describe() });
      const [launch] = game.forwarded;
      assert.equal(launch.directory, session.windowsPath(directory));
      assert.match(launch.arguments[0], /\\hollowgatedos_probe\.exe$/i);
      // An argument holding "|" arrives split: the message joins with it.
      assert.deepEqual(launch.arguments.slice(1), ["two words", "a", "b", "ü", ""]);

      await waitFor(async () => (await session.activeWindow()) === game.window, {
        what: "the running window to be active again",
        seen: async () => `active ${await session.activeWindow()}, visible ${await session.windows()}`,
      });
      assert.deepEqual(await session.windows(), [game.window]);
      assert.deepEqual(await session.geometry(game.window), { x: 0, y: 0, ...SCREEN });
      assert.ok(game.running);
    } finally {
      game.kill();
      await game.end();
    }
  });

  test("a second launch gives up on a running copy that does not answer: status 101 and one line", async () => {
    await session.installRuntime();
    const game = await startGame();
    try {
      game.child.kill("SIGSTOP");
      const started = Date.now();
      const second = session.launch();
      assert.equal(await second.end(), 101);
      assert.deepEqual(second.errorLines, ["failed to run app: the running copy of hollowgatedos does not answer"]);
      const waited = Date.now() - started;
      assert.ok(waited >= 4500 && waited < 15000, `gave up after ${waited} ms`);
    } finally {
      game.child.kill("SIGCONT");
      game.kill();
      await game.end();
    }
  });

  test("a lock with no receiving window gives independent copies, each with its own window", async () => {
    await session.installRuntime();
    const holder = session.launch({}, { program: LOCK_HOLDER });
    const first = [];
    try {
      await waitFor(() => holder.lines.includes("holding"), { what: "the lock holder", seen: () => holder.describe() });
      first.push(await startGame());
      const second = session.launch();
      first.push(second);
      await waitFor(async () => (await session.windows()).length === 2, {
        what: "a second window",
        seen: () => second.describe(),
      });
      assert.ok(first.every((game) => game.running));
      assert.deepEqual(first[0].forwarded, [], "nothing is handed to an independent copy");
    } finally {
      for (const game of first) game.kill();
      holder.child.stdin.end();
      await holder.end();
    }
  });

  test("a page process that dies is reloaded once, a busy page is waited for, and a failure ends the game from the message loop", async () => {
    await session.installRuntime();
    const giveUp = "failed to run app: the game's web view stopped again after a restart; giving up";
    const returned = "the host returned from the failure";
    const failed = (kind) => [`process failed, kind ${kind}`];
    const cases = [
      {
        what: "a helper process, then the page's twice",
        failures: "6,1,1",
        lines: [...failed(6), returned, ...failed(1), "reload", returned, ...failed(1), "web view closed, window shown 0", returned, giveUp],
        status: 101,
      },
      {
        what: "the page's process once",
        failures: "1",
        lines: [...failed(1), "reload", returned, "still running after every failure"],
        status: null,
      },
      {
        // Reported again every few seconds while the page stays busy: no reload, no end.
        what: "a page that stays busy",
        failures: "2*6,1",
        lines: [...Array(6).fill([...failed(2), returned]).flat(), ...failed(1), "reload", returned, "still running after every failure"],
        status: null,
      },
      {
        what: "the browser process, with the web view",
        failures: "0",
        lines: [...failed(0), "web view closed, window shown 0", returned, "failed to run app: the web view's browser process ended"],
        status: 101,
      },
    ];
    for (const { what, failures, lines, status } of cases) {
      const game = session.launch({ HOLLOWGATE_STANDIN_MODE: "processes-fail", HOLLOWGATE_STANDIN_FAILURES: failures });
      const afterLoading = () => {
        const all = reported(game);
        return all.slice(all.findIndex((line) => line.startsWith("focus moved into the page")) + 1);
      };
      try {
        if (status === null) {
          await waitFor(() => afterLoading().length === lines.length, { what, seen: () => game.describe() });
          assert.ok(game.running, what);
        } else {
          assert.equal(await game.end(), status, `${what}: ${game.describe()}`);
        }
        assert.deepEqual(afterLoading(), lines, what);
      } finally {
        game.kill();
        await game.end();
      }
    }
  });

  test("Alt+F4 pressed in the page closes the game with status 0; other keys stay with the page", async () => {
    await session.installRuntime();
    const game = session.launch({ HOLLOWGATE_STANDIN_MODE: "keys" });
    assert.equal(await game.end(), 0, game.describe());
    const lines = reported(game);
    assert.deepEqual(lines.slice(lines.indexOf("navigation completed")), [
      "navigation completed",
      "focus moved into the page, reason 0",
      "A left to the page",
      "Alt+F4 taken by the host",
    ]);
  });

  test("minimised, the web view is hidden; brought back by a second launch, it is shown and takes the focus", async () => {
    await session.installRuntime();
    const game = await startGame({ HOLLOWGATE_STANDIN_MODE: "web-view" });
    const since = (mark) => reported(game).slice(mark);
    try {
      await waitFor(() => reported(game).includes("focus moved into the page, reason 0"), {
        what: "the page to load",
        seen: () => game.describe(),
      });
      const minimised = reported(game).length;
      await session.x("xdotool", "windowminimize", String(game.window));
      await waitFor(() => since(minimised).includes("web view visible off"), {
        what: "the web view to be hidden",
        seen: () => game.describe(),
      });
      const restored = reported(game).length;
      assert.equal(await session.launch().end(), 0);
      await waitFor(() => since(restored).includes("web view visible on") && since(restored).some((line) => line.startsWith("focus moved into the page")), {
        what: "the web view to be shown and focused",
        seen: () => game.describe(),
      });
      assert.ok(since(restored).includes(`web view bounds 0,0 ${SCREEN.width}x${SCREEN.height}`), game.describe());
    } finally {
      game.kill();
      await game.end();
    }
  });

  test("the web view is set up, serves the page, refuses other addresses and answers the bridge", async () => {
    await session.installRuntime();
    const scriptFile = join(session.scratch, "bridge.js");
    const game = session.launch({
      HOLLOWGATE_STANDIN_MODE: "page",
      HOLLOWGATE_STANDIN_SCRIPT_FILE: session.windowsPath(scriptFile),
    });
    // The stand-in's last step is the page's exit_app, which ends the program.
    assert.equal(await game.end(), 0, game.describe());
    // The page as served declares its own policy, which the web view enforces.
    const page = `200 OK, Content-Type: text/html; charset=utf-8, ${PAGE_BYTES} bytes starting <!DOCTYPE html>, allowing only itself`;
    const origin = "http://hollowgatedos.localhost";
    assert.deepEqual(
      game.errorLines,
      [
        standinCall(0),
        "web view asked for window 1, background A255 R0 G0 B0 from the first frame",
        "background A255 R0 G0 B0",
        `web view bounds 0,0 ${SCREEN.width}x${SCREEN.height}`,
        "setting scripts on",
        "setting web messages on",
        "setting context menus off",
        "setting developer tools off",
        "setting zoom off",
        "setting status bar off",
        "setting host objects off",
        "setting browser keys off",
        "setting general autofill off",
        "setting pinch zoom off",
        "setting swipe navigation off",
        `filter ${origin}/* context 0`,
        "script added, the bridge",
        "web view visible on",
        `navigate to ${origin}/index.html`,
        "navigation completed",
        "focus moved into the page, reason 0",
        `request ${origin}/index.html: ${page}`,
        `request ${origin}/: ${page}`,
        `request ${origin}/some%20where/else/?q=1#top: ${page}`,
        `navigation to ${origin}/index.html allowed`,
        "navigation to https://elsewhere.example/index.html cancelled",
        `navigation to ${origin}.example/ cancelled`,
        `new window for ${origin}/index.html refused`,
        "message 1:exit_app from https://elsewhere.example/",
        `message 2:Exit_App from ${origin}/index.html`,
        "reply 2:Command Exit_App not found",
        `message exit_app from ${origin}/index.html`,
        `message 3:exit_app from ${origin}/index.html`,
      ].map((line, i) => (i === 0 ? line : `stand-in runtime: ${line}`)),
    );

    // The injected script, run against a stand-in for the page's webview object.
    const posted = [];
    const listeners = [];
    const window = {
      chrome: {
        webview: {
          postMessage: (text) => posted.push(text),
          addEventListener: (type, listener) => type === "message" && listeners.push(listener),
        },
      },
    };
    vm.runInNewContext(readFileSync(scriptFile, "utf8"), { window, Object, Map, Number, String, Promise, Error });
    const reply = (data) => listeners.forEach((listener) => listener({ data }));
    assert.equal(typeof window.hostBridge.invoke, "function");
    assert.throws(() => {
      window.hostBridge.invoke = null;
    }, TypeError, "the page cannot replace the bridge");

    const exit = window.hostBridge.invoke("exit_app");
    const other = window.hostBridge.invoke("Exit_App ");
    assert.deepEqual(posted, ["1:exit_app", "2:Exit_App "]);
    reply("2:Command Exit_App  not found");
    reply("9:a reply to no call");
    await assert.rejects(other, { message: "Command Exit_App  not found" });
    const pending = await Promise.race([exit.then(() => "settled", () => "settled"), new Promise((r) => setTimeout(() => r("pending"), 50))]);
    assert.equal(pending, "pending", "exit_app's call never completes");
  });
});
