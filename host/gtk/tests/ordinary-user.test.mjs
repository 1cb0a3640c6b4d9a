// The program run by an ordinary user with an ordinary home: as root, the
// set-up creates such a user; anyone else already is one.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, chownSync, existsSync, mkdirSync, readdirSync, rmSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { DesktopSession, NO_RECORD, ordinaryUser, RUNNING_AS_ROOT, SANDBOX_OFF, SCREEN } from "../../../testing/desktop-session.mjs";
import { environOf } from "../../../testing/proc.mjs";
import { waitFor } from "../../../testing/waiting.mjs";

const APP_ID = "var.evuvovezezuvu.zuz";

let session;
let home;
before(async () => {
  const user = RUNNING_AS_ROOT ? ordinaryUser() : null;
  session = await DesktopSession.start(SCREEN, user);
  home = user ? user.home : join(session.scratch, "home");
  mkdirSync(home, { recursive: true });
  session.env.HOME = home;
  // The record goes where the desktop puts it by default.
  for (const name of ["XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"]) delete session.env[name];
  for (const folder of [".local/share", ".cache"]) rmSync(join(home, folder, APP_ID), { recursive: true, force: true });
});
after(() => session?.stop());

describe("as an ordinary user", () => {
  test("the game plays, keeps its record and keeps it private", async () => {
    const first = await session.startGame();
    assert.ok(!/^hollowgatedos:/m.test(first.stderr), `no warning, not even the one for root: ${first.describe()}`);
    for (const line of ["browser", "brw.duredud.nook", "download decoder", "exit", "exit"]) await session.command(first, line);
    await session.type("shutdown");
    assert.equal((await first.end()).code, 0, first.describe());
    assert.equal(first.stderr, "", "a normal run says nothing on standard error");

    const second = await session.startGame();
    assert.ok((await session.command(second, "dir")).includes("decoder.EXE"), second.describe());
    await session.type("shutdown");
    assert.equal((await second.end()).code, 0, second.describe());
    assert.equal(second.stderr, "", "a normal run says nothing on standard error");

    const dataFolder = join(home, ".local/share", APP_ID);
    const mode = (path) => statSync(path).mode & 0o777;
    assert.equal(mode(dataFolder), 0o700);
    assert.equal(mode(join(home, ".cache", APP_ID)), 0o700);
    const storage = join(dataFolder, "localstorage");
    const files = readdirSync(storage);
    assert.ok(files.length > 0, "the record is stored");
    for (const file of files) assert.equal(mode(join(storage, file)) & 0o077, 0, `${file} is private`);
  });
});

// The runtime folder the player's session gives, and two it cannot use,
// which the program replaces for this run with a private stand-in under the
// temporary folder that it removes at exit.
describe("runtime folders as the ordinary user", () => {
  const STAND_IN = /^\/tmp\/hollowgatedos-[^/]+\/XDG_RUNTIME_DIR$/;
  const folderOf = (name, mode, owner) => {
    const path = join(session.scratch, name);
    mkdirSync(path, { mode });
    chmodSync(path, mode);
    if (RUNNING_AS_ROOT) chownSync(path, owner.uid, owner.gid);
    return path;
  };
  const user = () => session.user ?? { uid: process.getuid(), gid: process.getgid() };
  const ROWS = [
    { name: "the session's own", folder: () => folderOf("runtime", 0o700, user()), replaced: false },
    { name: "one that cannot be written", folder: () => folderOf("read-only", 0o500, user()), replaced: true },
    {
      name: "another user's private one",
      folder: () => (RUNNING_AS_ROOT ? folderOf("someone-else", 0o700, { uid: 65534, gid: 65534 }) : "/root"),
      replaced: true,
    },
  ];
  for (const { name, folder, replaced } of ROWS) {
    test(`${name}: ${replaced ? "replaced by a private stand-in, removed at exit" : "used as it is"}`, async () => {
      const given = folder();
      const game = await session.startGame({ XDG_RUNTIME_DIR: given });
      assert.ok(helperNames(game).includes("bwrap"), `sandboxed: ${helperNames(game).join(", ")}`);
      const network = game.helpers().find((helper) => helper.name === "WebKitNetworkPr");
      const runtime = environOf(network.pid).get("XDG_RUNTIME_DIR");
      if (replaced) {
        assert.match(runtime ?? "", STAND_IN);
        const { mode, uid } = statSync(dirname(runtime));
        assert.deepEqual([mode & 0o777, uid], [0o700, user().uid], "the stand-in is the player's alone");
      } else {
        assert.equal(runtime, given);
      }
      assert.ok((await session.command(game, "help")).includes("shutdown"), game.describe());
      await session.shutDown(game);
      if (replaced) assert.ok(!existsSync(dirname(runtime)), `${dirname(runtime)} is left behind`);
    });
  }
});

describe("a data folder the player cannot write", () => {
  test("one line says the record cannot be kept this time, and the game plays", async () => {
    const profile = session.freshProfile();
    mkdirSync(session.dataFolder, { recursive: true, mode: 0o700 });
    if (RUNNING_AS_ROOT) for (const folder of [profile, session.env.XDG_DATA_HOME, session.dataFolder]) chownSync(folder, session.user.uid, session.user.gid);
    chmodSync(session.dataFolder, 0o500);
    for (const round of ["first", "second"]) {
      const game = await session.startGame();
      assert.equal(game.warnings.length, 1, game.describe());
      assert.match(game.warnings[0], NO_RECORD);
      assert.equal(await session.hasDecoder(game), false, `${round}: ${game.describe()}`);
      await session.downloadDecoder(game);
      await session.leaveSite(game);
      assert.ok(await session.hasDecoder(game), `${round}: ${game.describe()}`);
      await session.shutDown(game);
    }
  });
});

const helperNames = (game) => game.helpers().map((helper) => helper.name);

// As kernels, containers and Ubuntu's AppArmor rule do for ordinary users
// (root needs no user namespace for the sandbox, so this is the user's case).
describe("user namespaces refused", () => {
  const ROWS = [
    { name: "the game plays without the sandbox, says why and keeps the record", env: {}, warnings: [SANDBOX_OFF] },
    { name: "the player's own WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: no check, no line", env: { WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" }, warnings: [] },
    // The engine acts on its variables only when they are exactly 1.
    { name: "the player's WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=yes, which the engine ignores: checked, and its line", env: { WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "yes" }, warnings: [SANDBOX_OFF] },
    { name: "the player's WEBKIT_FORCE_SANDBOX=yes, which does not force the engine's sandbox: checked, and its line", env: { WEBKIT_FORCE_SANDBOX: "yes" }, warnings: [SANDBOX_OFF] },
  ];
  for (const { name, env, warnings } of ROWS) {
    test(name, async () => {
      session.freshProfile();
      const first = await session.startGame(env, { userNamespaces: false });
      assert.ok(!helperNames(first).includes("bwrap"), `no sandbox: ${helperNames(first).join(", ")}`);
      assert.ok(helperNames(first).includes("WebKitWebProces"), first.describe());
      assert.equal(first.warnings.length, warnings.length, first.describe());
      first.warnings.forEach((line, i) => assert.match(line, warnings[i]));
      for (const line of ["browser", "brw.duredud.nook", "download decoder", "exit", "exit"]) await session.command(first, line);
      await session.shutDown(first);

      const second = await session.startGame(env, { userNamespaces: false });
      assert.ok((await session.command(second, "dir")).includes("decoder.EXE"), second.describe());
      await session.shutDown(second);
    });
  }

  test("the player's own WEBKIT_FORCE_SANDBOX keeps the sandbox on, and the engine's failure ends the game", async () => {
    const game = session.launch({ WEBKIT_FORCE_SANDBOX: "1" }, { userNamespaces: false });
    const shown = await session.closeFailureDialog(game);
    const { code, stderr } = await game.end();
    assert.equal(code, 101, game.describe());
    // Bubblewrap is refused its namespaces, so the engine cannot start the
    // sandbox's bus proxy under it, and the game ends with the engine's line.
    // (Bubblewrap 0.12 says "to create a new namespace".)
    assert.match(stderr, /^bwrap: No permissions to create (a )?new namespace/m, game.describe());
    assert.deepEqual(game.warnings, ["hollowgatedos: Failed to fully launch dbus-proxy: Child process exited with code 1"], game.describe());
    assert.equal(shown, game.warnings[0], "the dialog shows the same line");
  });

  test("without the sandbox the page still reaches nothing outside itself", async () => {
    const game = await session.startGameReachingOut({}, { userNamespaces: false });
    assert.match(game.warnings[0] ?? "", SANDBOX_OFF, game.describe());
    await session.shutDown(game);
  });
});
