import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { isDeepStrictEqual } from "node:util";
import { startListener } from "../../../src/testing/loopback-listener.mjs";
import { DesktopSession, GAME_THEME, NO_RECORD, RUNNING_AS_ROOT, SCREEN, WAYS_OUT } from "../../../testing/desktop-session.mjs";
import { ROOT_WARNING } from "../../../testing/game.mjs";
import { environOf } from "../../../testing/proc.mjs";
import { waitFor } from "../../../testing/waiting.mjs";

const UNKNOWN = "Unknown command. Type 'help' to get assistance.";
// Preloaded, it reports each change of the environment made while another thread runs.
const ENVIRONMENT_WATCH = new URL("../../../build/host/gtk/libenvironment_watch.so", import.meta.url).pathname;

let session;
beforeEach(async () => (session = await DesktopSession.start()));
afterEach(() => session.stop());

function commOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

const processIds = () => new Set(readdirSync("/proc").filter((name) => /^\d+$/.test(name)));

// The buses started on the session's display since `before` (process ids):
// those GLib starts for a game that finds none, which outlive it.
function busesStartedSince(before) {
  return [...processIds()]
    .filter((pid) => !before.has(pid))
    .map((pid) => ({ pid: Number(pid), environ: environOf(pid) }))
    .filter(({ pid, environ }) => commOf(pid) === "dbus-daemon" && environ.get("DISPLAY") === session.env.DISPLAY);
}

function assertSandboxed(game) {
  const names = game.helpers().map((helper) => helper.name);
  assert.ok(names.includes("bwrap"), `no sandbox around the web process: ${names.join(", ")}`);
  assert.ok(names.includes("WebKitWebProces"), `no web process: ${names.join(", ")}`);
}

describe("the game window", () => {
  test("covers the screen without decorations, runs its page sandboxed and plays typed commands", async () => {
    const game = await session.startGame();
    const { stdout: geometry } = await session.x("xwininfo", "-id", game.window);
    assert.match(geometry, /Absolute upper-left X:\s+0\n/);
    assert.match(geometry, /Absolute upper-left Y:\s+0\n/);
    assert.match(geometry, new RegExp(`Width: ${SCREEN.width}\\n`));
    assert.match(geometry, new RegExp(`Height: ${SCREEN.height}\\n`));
    const { stdout: properties } = await session.x("xprop", "-id", game.window, "_NET_WM_STATE", "_NET_FRAME_EXTENTS", "WM_CLASS");
    assert.match(properties, /_NET_WM_STATE_FULLSCREEN/);
    assert.match(properties, /_NET_FRAME_EXTENTS\(CARDINAL\) = 0, 0, 0, 0/);
    assert.match(properties, /WM_CLASS\(STRING\) = "var\.evuvovezezuvu\.zuz"/);
    assertSandboxed(game);

    assert.deepEqual(await session.command(game, "help"), ["C:\\>help", "cd <folder name>", "dir", "reboot", "shutdown", ""]);
    // Banner and answer show on screen too; empty lines take no space.
    assert.equal(await session.visibleLines(), 2 + 5);
    await session.shutDown(game);
  });

  for (const wayOut of WAYS_OUT) {
    const { how, status, signal } = wayOut;
    test(`${how} right after a download ends the program with ${signal ?? `status ${status}`} and keeps the record`, async () => {
      await session.downloadThenEnd(await session.startGame(), wayOut);
      const second = await session.startGame();
      assert.ok(await session.hasDecoder(second), second.describe());
      await session.shutDown(second);
    });
  }
});

// The game draws with a theme of its own, since the desktop's would only cost
// start-up time behind the web view; a theme the player names is kept.
const THEMES = [
  { name: "an ordinary session: the game's own theme", env: {}, own: true },
  { name: "GTK_THEME naming another: the player's", env: { GTK_THEME: "Adwaita:dark" }, own: false },
];
describe("the GTK theme", () => {
  for (const { name, env, own } of THEMES) {
    test(name, async () => {
      const game = await session.startGame(env);
      if (own) assert.deepEqual(game.windowStyle, GAME_THEME);
      else assert.notDeepEqual(game.windowStyle, GAME_THEME);
      assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
      await session.shutDown(game);
    });
  }

  test("out of fullscreen, what GTK draws follows the desktop's theme", async () => {
    const config = join(session.scratch, "config");
    mkdirSync(join(config, "gtk-3.0"), { recursive: true });
    writeFileSync(join(config, "gtk-3.0", "settings.ini"), "[Settings]\ngtk-application-prefer-dark-theme=true\n");
    const named = await session.startGame({ GTK_THEME: "Adwaita:dark" });
    const desktopTheme = named.windowStyle;
    await session.shutDown(named);
    assert.notDeepEqual(desktopTheme, GAME_THEME);

    const game = await session.startGame({ XDG_CONFIG_HOME: config });
    assert.deepEqual(game.windowStyle, GAME_THEME);
    await session.x("wmctrl", "-r", "hollowgatedos", "-b", "remove,fullscreen");
    await waitFor(() => !isDeepStrictEqual(game.windowStyle, GAME_THEME), {
      what: "the window styled anew",
      seen: () => `${JSON.stringify(game.windowStyle)}; ${game.describe()}`,
    });
    assert.deepEqual(game.windowStyle, desktopTheme);
    assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
    await session.shutDown(game);
  });
});

// What a text console never uses and the game spares its toolkit and engine;
// a player's own setting of the same variable brings it back.
const SPARED = [
  // GTK would load the GL driver at start only to pick a visual for GL drawing.
  { name: "GTK's GL set-up", variable: "GDK_GL", playerValue: "", mapped: /\/libGLX_mesa\.so/ },
  // The engine would open an EGL display in the program's process only to find a render node.
  { name: "the engine's EGL display in the program's process", variable: "WEBKIT_WEB_RENDER_DEVICE_FILE", playerValue: "", mapped: /\/libEGL_mesa\.so/ },
];

describe("what the game spares the engine", () => {
  for (const { name, variable, playerValue, mapped } of SPARED) {
    test(`${name}: off, on where the player sets ${variable}, and the console the same pixels either way`, async () => {
      const pictures = [];
      for (const env of [{}, { [variable]: playerValue }]) {
        const game = await session.startGame(env);
        const maps = readFileSync(`/proc/${game.pid}/maps`, "utf8");
        assert.equal(mapped.test(maps), variable in env, `${variable} ${variable in env ? "set" : "unset"}: ${mapped} mapped`);
        for (const line of ["help", "dir", "browser", "brw.deepwhale.nook"]) await session.command(game, line);
        assert.ok(game.pictures.length > 0, game.describe());
        pictures.push(await session.screenshot(join(session.scratch, `console-${pictures.length}.png`)));
        await session.leaveSite(game);
        await session.shutDown(game);
      }
      const { stderr } = spawnSync("compare", ["-metric", "AE", ...pictures, "null:"], { encoding: "utf8" });
      assert.equal(stderr.trim(), "0", `pixels that differ: ${stderr}`);
    });
  }
});

describe("the accessibility bus", () => {
  test("the game asks the session bus for it before registering, so that it starts while GTK does", async () => {
    const monitor = spawn("dbus-monitor", ["--session", "type='method_call'"], { env: session.env, stdio: ["ignore", "pipe", "ignore"] });
    session.children.push(monitor);
    let seen = "";
    monitor.stdout.setEncoding("utf8");
    monitor.stdout.on("data", (chunk) => (seen += chunk));
    // A monitor loses its own name once it monitors.
    await waitFor(() => seen.includes("member=NameLost"), { what: "the bus monitor" });
    const game = await session.startGame();
    await session.shutDown(game);
    monitor.kill();

    const calls = seen.split(/\n(?=method call )/).map((call) => ({
      sender: call.match(/ sender=(\S+)/)?.[1],
      destination: call.match(/ destination=(\S+)/)?.[1],
      member: call.match(/ member=(\w+)/)?.[1],
      text: call,
    }));
    const registration = calls.findIndex((call) => call.member === "RequestName" && call.text.includes('string "var.evuvovezezuvu.zuz"'));
    assert.ok(registration >= 0, "the game registered");
    const gameConnection = calls[registration].sender;
    const asked = calls.findIndex((call) => call.sender === gameConnection && call.destination === "org.a11y.Bus" && call.member === "GetAddress");
    assert.ok(asked >= 0 && asked < registration, `asked for the accessibility bus (call ${asked}) before registering (call ${registration})`);
  });
});

// Lines typed on a layout, each piece plain or with AltGr held (X key names,
// as the layout places them without AltGr).
const LAYOUTS = [
  { layout: "de", pieces: ["cd ", { altGr: "ssharp" }, "dos"], echo: "C:\\>cd \\dos", answer: "Unknown folder, please try again." },
  {
    layout: "de",
    pieces: [{ altGr: "q" }, { altGr: "e" }, { altGr: "7" }, { altGr: "8" }, { altGr: "9" }, { altGr: "0" }, { altGr: "less" }, { altGr: "plus" }],
    echo: "C:\\>@€{[]}|~",
    answer: UNKNOWN,
  },
  { layout: "pl", pieces: ["cd ", { altGr: "a" }, { altGr: "l" }], echo: "C:\\>cd ął", answer: "Unknown folder, please try again." },
  { layout: "fr", pieces: [{ altGr: "quotedbl" }, { altGr: "agrave" }], echo: "C:\\>#@", answer: UNKNOWN },
];

describe("keyboard layouts", () => {
  test("characters typed with AltGr reach the input line", async () => {
    const game = await session.startGame();
    for (const { layout, pieces, echo, answer } of LAYOUTS) {
      await session.x("setxkbmap", "-layout", layout);
      const before = game.output.length;
      for (const piece of pieces) {
        if (typeof piece === "string") await session.x("xdotool", "type", "--delay", "15", piece);
        else await session.x("xdotool", "keydown", "ISO_Level3_Shift", "key", piece.altGr, "keyup", "ISO_Level3_Shift");
      }
      await session.x("xdotool", "key", "Return");
      assert.deepEqual(await session.answer(game, before, echo), [echo, answer], `${layout}: ${game.describe()}`);
    }
    await session.shutDown(game);
  });
});

// The field loses the focus with the window; the page gives it back, and
// selects its text, as it does whenever the field gains the focus.
describe("another window in front", () => {
  test("the input line has the keys again when the game's window comes back, its text selected whole, so the next key replaces it", async () => {
    const game = await session.startGame();
    await session.x("xdotool", "type", "--delay", "15", "dr");
    await session.x("xdotool", "key", "Left");
    const message = spawn("xmessage", ["-title", "another window", "something else"], { env: session.env, stdio: "ignore" });
    session.children.push(message);
    await waitFor(async () => (await session.activeWindow()) !== game.window, { what: "another window in front" });
    message.kill();
    await waitFor(async () => (await session.activeWindow()) === game.window, { what: "the game window in front again" });
    assert.deepEqual(await session.command(game, "i"), ["C:\\>i", UNKNOWN], game.describe());
    await session.shutDown(game);
  });
});

describe("one running copy", () => {
  test("a second launch exits 0 and brings the running window to the front", async () => {
    const first = await session.startGame();
    const message = spawn("xmessage", ["-title", "another window", "something else"], { env: session.env, stdio: "ignore" });
    session.children.push(message);
    await waitFor(async () => (await session.activeWindow()) !== first.window, { what: "another window in front" });

    const second = session.launch();
    const { code } = await second.end();
    assert.equal(code, 0, second.describe());
    await waitFor(async () => (await session.activeWindow()) === first.window, { what: "the game window in front" });
    assert.equal((await session.windows()).length, 1);
    assert.deepEqual(await session.command(first, "cd"), ["C:\\>cd", "cd <folder name>"]);
    assert.ok(first.running, "the first copy keeps running");
  });

  test("without a display the program stops with 101 and one line on standard error", async () => {
    const game = session.launch({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined });
    const { code, stderr } = await game.end();
    assert.equal(code, 101);
    assert.equal(stderr, "failed to run app: cannot open display\n");
  });
});

// Each row: what the launch environment looks like, whether the record can be
// kept there, and the warnings the program must print. (Runtime folders that
// only permissions make unusable are tried as the ordinary user, to whom
// permissions apply.)
const aFile = () => {
  const path = join(session.scratch, "a-file");
  writeFileSync(path, "");
  return path;
};
const aFolder = (name, mode) => {
  const path = join(session.scratch, name);
  mkdirSync(path, { mode });
  return path;
};
const ENVIRONMENTS = [
  { name: "an ordinary session", env: () => ({ XDG_RUNTIME_DIR: aFolder("runtime", 0o700) }) },
  { name: "a bus address that leads nowhere", env: () => ({ DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" }) },
  { name: "a bus that refuses the connection", env: () => ({ DBUS_SESSION_BUS_ADDRESS: `unix:path=${aFile()}` }) },
  { name: "no runtime folder", env: () => ({ XDG_RUNTIME_DIR: undefined }) },
  { name: "a runtime folder that does not exist", env: () => ({ XDG_RUNTIME_DIR: join(session.scratch, "gone") }) },
  { name: "a runtime folder that is a file", env: () => ({ XDG_RUNTIME_DIR: aFile() }) },
  { name: "a home that is a file", env: () => ({ HOME: aFile() }) },
  { name: "a configuration folder that is a file", env: () => ({ XDG_CONFIG_HOME: aFile() }) },
  { name: "a cache folder that is a file", env: () => ({ XDG_CACHE_HOME: aFile() }) },
  {
    name: "data and cache folders that cannot be created",
    env: () => ({ XDG_DATA_HOME: aFile(), XDG_CACHE_HOME: aFile() }),
    kept: false,
    warnings: [NO_RECORD],
  },
];

describe("launch environments", () => {
  for (const { name, env, kept = true, warnings = [] } of ENVIRONMENTS) {
    test(`${name}: plays sandboxed${kept ? " and keeps the record" : " without keeping the record"}`, async () => {
      session.freshProfile();
      const changes = env();
      const first = await session.startGame(changes);
      assertSandboxed(first);
      await session.downloadDecoder(first);
      await session.leaveSite(first);
      assert.ok(await session.hasDecoder(first), first.describe());
      assert.equal(first.warnings.length, warnings.length, first.describe());
      first.warnings.forEach((line, i) => assert.match(line, warnings[i]));
      await session.shutDown(first);

      const second = await session.startGame(changes);
      assert.equal(await session.hasDecoder(second), kept, second.describe());
      await session.shutDown(second);
    });
  }

  test("without a bus address, the bus GLib starts for the game on X11 takes none of the settings meant for the engine", async () => {
    const before = processIds();
    const game = await session.startGame({ DBUS_SESSION_BUS_ADDRESS: undefined });
    const daemons = busesStartedSince(before);
    try {
      // The session bus, and the accessibility bus it starts on the game's first call.
      assert.ok(daemons.length >= 1, "a bus started for the game");
      const leaked = daemons.flatMap(({ pid, environ }) =>
        ["GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE", "GTK_THEME"].filter((name) => environ.has(name)).map((name) => `${name} in ${pid}`),
      );
      assert.deepEqual(leaked, []);
      assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
      await session.shutDown(game);
    } finally {
      // It outlives the game, as it would on a player's desktop.
      for (const { pid } of daemons) process.kill(pid, "SIGTERM");
    }
  });

  // GTK's own start-up clears the desktop's start-up ids (DESKTOP_STARTUP_ID,
  // DESKTOP_AUTOSTART_ID) whatever the program does: those are GTK's.
  for (const [name, env] of [
    ["without a bus address on X11", () => ({ DBUS_SESSION_BUS_ADDRESS: undefined })],
    ["with a bus address that leads nowhere", () => ({ DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" })],
    ["with a runtime folder that is a file", () => ({ XDG_RUNTIME_DIR: aFile() })],
  ]) {
    test(`${name}, the program changes its environment only before a thread that reads it runs`, async () => {
      const before = processIds();
      const game = await session.startGame({ ...env(), LD_PRELOAD: ENVIRONMENT_WATCH });
      const daemons = busesStartedSince(before);
      try {
        assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
        await session.shutDown(game);
        const changes = game.stderr.split("\n").filter((line) => line.startsWith("environment-watch:"));
        assert.deepEqual(changes.filter((line) => !/ DESKTOP_(STARTUP|AUTOSTART)_ID /.test(line)), []);
      } finally {
        for (const { pid } of daemons) process.kill(pid, "SIGTERM");
      }
    });
  }

  test("a nearly full data folder gets one warning and the game plays", { skip: !RUNNING_AS_ROOT && "mounting needs root" }, async () => {
    const profile = session.freshProfile();
    const small = aFolder("small", 0o755);
    execFileSync("mount", ["-t", "tmpfs", "-o", "size=256k", "tmpfs", small]);
    try {
      const game = await session.startGame({ XDG_DATA_HOME: small, XDG_CACHE_HOME: join(profile, "cache") });
      assert.equal(game.warnings.length, 1, game.describe());
      assert.match(game.warnings[0], /^hollowgatedos: only \d+ KiB free in .*; progress may not be kept$/);
      await session.downloadDecoder(game);
      await session.leaveSite(game);
      await session.shutDown(game);
    } finally {
      // Before the session's scratch folder, which holds it, is removed.
      execFileSync("umount", ["--lazy", small]);
    }
  });

  test("the page reaches nothing outside itself: every request a script makes to a loopback listener is refused", async () => {
    const game = await session.startGameReachingOut();
    assert.ok((await session.command(game, "help")).includes("shutdown"), "the game still plays");
    await session.shutDown(game);
  });
});

describe("the root warning", () => {
  test("run as root, one line says the sandbox cannot fully isolate the page, and nothing else", { skip: !RUNNING_AS_ROOT && "needs root" }, async () => {
    const game = await session.startGame();
    assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
    await session.shutDown(game);
    const ours = game.stderr.split("\n").filter((line) => line.startsWith("hollowgatedos:"));
    assert.deepEqual(ours, [ROOT_WARNING], game.describe());
  });
});

// The page's own policy refuses requests; leaving the page, opening windows
// and the bridge are the host's to refuse, and tried here past the policy.
describe("the host's guard", () => {
  test("the page cannot leave: a new window, links and its location to elsewhere are refused, and it plays on", async () => {
    const { listener, received, address } = await startListener();
    try {
      const game = await session.startGame({ HOLLOWGATE_PROBE_LEAVE: address });
      await waitFor(() => game.leave, { what: "the page, still there after trying to leave", seen: () => game.describe() });
      assert.deepEqual(game.leave, { opened: false, location: "hollowgatedos://app/index.html" });
      assert.deepEqual(received, [], "the listener heard nothing");
      assert.equal((await session.windows()).length, 1, "one window");
      assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
      await session.shutDown(game);
    } finally {
      listener.close();
    }
  });

  test("a page from elsewhere, let past the navigation guard, gets no host command", async () => {
    // The other page takes the game's place as soon as the game's has loaded.
    const game = session.launch({ HOLLOWGATE_PROBE_FOREIGN_PAGE: "1" });
    const answer = await waitFor(() => game.foreignBridge, { what: "the bridge's answer to a page from elsewhere", seen: () => game.describe() });
    assert.equal(answer, "refused: host commands are not available to this page");
    assert.ok(game.running, game.describe());
    await session.x("wmctrl", "-c", "hollowgatedos");
    assert.equal((await game.end()).code, 0, game.describe());
  });
});
