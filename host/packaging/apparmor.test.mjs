// What the package's scripts do with the game's AppArmor profile on each kind
// of system: each script runs as dpkg runs it, in a stand-in system of its
// own (a root folder it sees as /, in mount and user namespaces of its own,
// with this machine's programs), with stand-ins for AppArmor's tools: a
// parser that answers as AppArmor 3's or 4's does and notes how it was
// called, aa-enabled, ischroot, the kernel's AppArmor files and its switch
// that keeps user namespaces from unconfined programs. An image built from
// outside it (DPKG_ROOT) is a folder inside the stand-in system.
import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const HERE = new URL("apparmor/", import.meta.url).pathname;
const SHIPPED = readFileSync(join(HERE, "hollowgatedos"), "utf8");
const PROFILE = "etc/apparmor.d/hollowgatedos";
const LOCAL = "etc/apparmor.d/local/hollowgatedos";
const KERNEL = "sys/kernel/security/apparmor";
const RESTRICTS_USER_NAMESPACES = "proc/sys/kernel/apparmor_restrict_unprivileged_userns";

// AppArmor 3's parser knows neither abi/4.0 nor the userns rule; either
// reads the site's additions from the folder given as --base, where the
// profile (its last argument, or standard input where none is named)
// includes them.
const parser = (version) => `#!/bin/sh
echo "apparmor_parser $*" >>"$CALLS"
base=
for argument; do
  [ "$previous" = --base ] && base="$argument"
  previous="$argument"
done
source=" for $argument"
case "$argument" in --*) argument=/tmp/from-standard-input source= ; cat >"$argument" ;; esac
[ ${version} -ge 4 ] || { echo "AppArmor parser error$source at line 10: unknown rule userns" >&2; exit 1; }
if grep -q '<local/hollowgatedos>' "$argument" && grep -q broken "$base/local/hollowgatedos" 2>/dev/null; then
  echo "AppArmor parser error$source in profile $base/local/hollowgatedos at line 1: syntax error" >&2
  exit 1
fi
exit 0
`;

let root;
let calls;
let mounted;
beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), "hollowgate-apparmor-"));
  calls = join(root, "calls");
  writeFileSync(calls, "");
  mkdirSync(join(root, "usr/share/hollowgatedos/apparmor"), { recursive: true });
  writeFileSync(join(root, "usr/share/hollowgatedos/apparmor/hollowgatedos"), SHIPPED);
  // Only the tools the scripts may use, so that no tool of this machine's answers.
  mkdirSync(join(root, "tools"));
  for (const tool of ["cp", "mv", "rm", "mkdir", "grep", "head", "cat"]) {
    symlinkSync(spawnSync("sh", ["-c", `command -v ${tool}`], { encoding: "utf8" }).stdout.trim(), join(root, "tools", tool));
  }
  mounted = seeThisMachinesPrograms();
});
afterEach(() => rmSync(root, { recursive: true, force: true }));

const at = (path) => join(root, path);
const tool = (name, script) => writeFileSync(at(`tools/${name}`), `#!/bin/sh\necho "${name} $*" >>"$CALLS"\n${script}\n`, { mode: 0o755 });

/**
 * Sets the stand-in system up as `kind` describes it: AppArmor's version (0:
 * none), whether the kernel has it enabled (and the game's profile loaded),
 * whether it keeps user namespaces from unconfined programs (where the
 * profile is needed), whether the scripts run in a chroot.
 */
function system({ apparmor, enabled = false, loaded = false, restricts = false, chroot = false }) {
  tool("ischroot", `exit ${chroot ? 0 : 1}`);
  if (restricts) {
    mkdirSync(at("proc/sys/kernel"), { recursive: true });
    writeFileSync(at(RESTRICTS_USER_NAMESPACES), "1\n");
  }
  if (!apparmor) return;
  mkdirSync(at("etc/apparmor.d/abi"), { recursive: true });
  writeFileSync(at(`etc/apparmor.d/abi/${apparmor}.0`), "");
  writeFileSync(at("tools/apparmor_parser"), parser(apparmor), { mode: 0o755 });
  tool("aa-enabled", `exit ${enabled ? 0 : 1}`);
  if (enabled) {
    mkdirSync(at(KERNEL), { recursive: true });
    writeFileSync(at(`${KERNEL}/profiles`), loaded ? "hollowgatedos (unconfined)\n" : "");
  }
}

// This machine's programs, seen in the stand-in system at the same places
// (its own /usr/share stays its own), which sees the scripts at /scripts.
const PROGRAM_FOLDERS = ["bin", "sbin", "lib", "lib32", "lib64", "libx32", "usr/bin", "usr/sbin", "usr/lib", "usr/lib32", "usr/lib64", "usr/libexec"];
function seeThisMachinesPrograms() {
  const mounted = [];
  for (const folder of PROGRAM_FOLDERS) {
    if (!existsSync(`/${folder}`)) continue;
    if (lstatSync(`/${folder}`).isSymbolicLink()) {
      symlinkSync(readlinkSync(`/${folder}`), at(folder));
    } else {
      mkdirSync(at(folder), { recursive: true });
      mounted.push(folder);
    }
  }
  for (const folder of ["scripts", "dev", "tmp"]) mkdirSync(at(folder));
  writeFileSync(at("dev/null"), "");
  return mounted;
}
const ENTER = `set -e
for folder in $MOUNTED; do mount --rbind "/$folder" "$ROOT/$folder"; done
mount --bind "$SCRIPTS" "$ROOT/scripts"
mount --bind /dev/null "$ROOT/dev/null"
exec chroot "$ROOT" /usr/bin/env -i PATH=/tools CALLS=/calls $ENVIRONMENT /bin/sh "/scripts/$SCRIPT" "$@"`;

/** Checks that a maintainer script ended well and said nothing on standard error; returns what it printed. */
function ended(result, what) {
  assert.equal(result.status, 0, `${what}: ${result.stderr}`);
  assert.equal(result.stderr, "", `${what} says nothing on standard error`);
  return result.stdout;
}

/** Runs a maintainer script on the stand-in system, as dpkg runs it there, with `environment` ({ NAME: value }, no spaces) added. */
function runWith(environment, script, ...args) {
  const assignments = Object.entries(environment).map(([name, value]) => `${name}=${value}`);
  const result = spawnSync("unshare", ["--user", "--map-root-user", "--mount", "/bin/sh", "-c", ENTER, "enter", ...args], {
    env: { PATH: process.env.PATH, ROOT: root, SCRIPTS: HERE, SCRIPT: script, MOUNTED: mounted.join(" "), ENVIRONMENT: assignments.join(" ") },
    encoding: "utf8",
  });
  return ended(result, `${script} ${args.join(" ")} ${assignments.join(" ")}`.trim());
}
const run = (script, ...args) => runWith({}, script, ...args);

const everything = () => readdirSync(root, { recursive: true }).sort();
const called = () => readFileSync(calls, "utf8").split("\n").filter(Boolean);
const loads = () => called().filter((line) => line.includes("--replace"));
const unloaded = () => existsSync(at(`${KERNEL}/.remove`)) && readFileSync(at(`${KERNEL}/.remove`), "utf8");
const LOAD = `apparmor_parser --base /etc/apparmor.d --replace --skip-read-cache --write-cache /${PROFILE}`;
const NOT_PLACED_FOR_ADDITIONS = (reason) =>
  `hollowgatedos: /${PROFILE} is not placed: AppArmor's parser does not read it with the site's additions in /${LOCAL} (${reason})\n`;
const NO_PARSER = `hollowgatedos: /${PROFILE} is not placed: this system's AppArmor keeps user namespaces from programs without a profile, but its parser, apparmor_parser, is not installed; the game plays without its web sandbox\n`;
const NOT_READ = (reason) =>
  `hollowgatedos: /${PROFILE} is not placed: this system's AppArmor keeps user namespaces from programs without a profile, but its parser does not read the game's (${reason}); the game plays without its web sandbox\n`;

describe("the AppArmor profile at install", () => {
  const SYSTEMS = [
    { name: "no AppArmor: left alone, without a word", system: { apparmor: 0 }, placed: false, loaded: false },
    {
      name: "AppArmor 3 (Debian 12, Ubuntu 22.04): its parser cannot read the profile, which is not needed there: not placed, without a word",
      system: { apparmor: 3, enabled: true },
      placed: false,
      loaded: false,
    },
    {
      name: "AppArmor 3 where the kernel keeps user namespaces from programs without a profile: not placed, and one line says the parser cannot read it",
      system: { apparmor: 3, enabled: true, restricts: true },
      placed: false,
      loaded: false,
      // The parser read the profile without the site's additions from standard input.
      said: () => NOT_READ("AppArmor parser error at line 10: unknown rule userns"),
    },
    {
      name: "AppArmor removed where the kernel still keeps user namespaces from programs without a profile (Ubuntu 24.04 after apt remove apparmor): not placed, and one line says the parser is missing",
      system: { apparmor: 0, restricts: true },
      placed: false,
      loaded: false,
      said: () => NO_PARSER,
    },
    { name: "AppArmor 4, not enabled in the kernel: placed for the next boot", system: { apparmor: 4 }, placed: true, loaded: false },
    { name: "AppArmor 4, enabled (Ubuntu 24.04): placed and loaded", system: { apparmor: 4, enabled: true, restricts: true }, placed: true, loaded: true },
    { name: "AppArmor 4, enabled, from a chroot (an image being built): placed, and never loaded into the host's kernel", system: { apparmor: 4, enabled: true, chroot: true }, placed: true, loaded: false },
  ];
  for (const { name, system: kind, placed, loaded, said } of SYSTEMS) {
    test(name, () => {
      system(kind);
      const before = everything();
      assert.equal(run("postinst", "configure", ""), said?.() ?? "");
      assert.equal(existsSync(at(PROFILE)), placed);
      if (placed) assert.equal(readFileSync(at(PROFILE), "utf8"), SHIPPED);
      if (kind.apparmor) assert.ok(existsSync(at(LOCAL)), "the site's own additions have their file");
      assert.deepEqual(loads(), loaded ? [LOAD] : []);
      if (!kind.apparmor) assert.deepEqual(everything(), before, "nothing written");
    });
  }

  test("an administrator's disable/ link: placed, and left unloaded", () => {
    system({ apparmor: 4, enabled: true });
    mkdirSync(at("etc/apparmor.d/disable"));
    symlinkSync("../hollowgatedos", at("etc/apparmor.d/disable/hollowgatedos"));
    run("postinst", "configure", "");
    assert.ok(existsSync(at(PROFILE)));
    assert.deepEqual(loads(), []);
  });

  test("a temporary folder that cannot be written: no temporary file is asked for, the line is still said, and the installation ends well", () => {
    system({ apparmor: 3, enabled: true, restricts: true });
    // As mktemp answers where TMPDIR cannot be written.
    tool("mktemp", `echo "mktemp: failed to create file via template '$TMPDIR/tmp.XXXXXXXXXX': No such file or directory" >&2; exit 1`);
    assert.equal(runWith({ TMPDIR: "/nonexistent" }, "postinst", "configure", ""), NOT_READ("AppArmor parser error at line 10: unknown rule userns"));
    assert.deepEqual(called().filter((call) => call.startsWith("mktemp")), []);
  });

  // Where the profile is needed, the line names the site's file; elsewhere nothing is said.
  for (const restricts of [true, false]) {
    test(`site's additions that do not parse${restricts ? ", where the profile is needed" : ""}: the profile is taken away and out of the kernel, and ${restricts ? "one line names the file" : "nothing is said"}`, () => {
      system({ apparmor: 4, enabled: true, loaded: true, restricts });
      mkdirSync(at("etc/apparmor.d/local"), { recursive: true });
      writeFileSync(at(PROFILE), SHIPPED);
      writeFileSync(at(LOCAL), "  broken rule\n");
      assert.equal(
        run("postinst", "configure", "0.1.0"),
        restricts ? NOT_PLACED_FOR_ADDITIONS("AppArmor parser error for /usr/share/hollowgatedos/apparmor/hollowgatedos in profile /etc/apparmor.d/local/hollowgatedos at line 1: syntax error") : "",
      );
      assert.ok(!existsSync(at(PROFILE)));
      assert.equal(unloaded(), "hollowgatedos");
      assert.equal(readFileSync(at(LOCAL), "utf8"), "  broken rule\n", "the site's file is the site's");
    });
  }
});

describe("the AppArmor profile in an image built from outside it (DPKG_ROOT)", () => {
  // The stand-in system builds an image in /image, with its own AppArmor's
  // files. The system's own AppArmor is enabled, with the game's profile
  // loaded: none of it may be touched, its kernel included.
  const IMAGES = [
    { name: "an image with AppArmor 4: placed in the image", apparmor: 4, placed: true },
    { name: "an image with AppArmor 3: not placed", apparmor: 3, placed: false },
  ];
  const IMAGE = { DPKG_ROOT: "/image" };
  const inImage = (path) => at(join("image", path));
  for (const { name, apparmor, placed } of IMAGES) {
    test(`${name}, without a word, and nothing of the building system's AppArmor is used`, () => {
      system({ apparmor: 4, enabled: true, loaded: true, restricts: true });
      mkdirSync(inImage("etc/apparmor.d/abi"), { recursive: true });
      writeFileSync(inImage(`etc/apparmor.d/abi/${apparmor}.0`), "");
      mkdirSync(inImage("usr/share/hollowgatedos/apparmor"), { recursive: true });
      writeFileSync(inImage("usr/share/hollowgatedos/apparmor/hollowgatedos"), SHIPPED);
      writeFileSync(inImage(PROFILE), "an older version's profile\n");
      assert.equal(runWith(IMAGE, "postinst", "configure", "0.0.9"), "");
      assert.equal(existsSync(inImage(PROFILE)) && readFileSync(inImage(PROFILE), "utf8"), placed && SHIPPED);
      assert.ok(!existsSync(at(PROFILE)), "nothing placed in the building system");
      assert.deepEqual(called(), [], "no AppArmor tool of the building system's is called");
      assert.equal(unloaded(), false);

      assert.equal(runWith(IMAGE, "postrm", "remove"), "");
      assert.ok(!existsSync(inImage(PROFILE)));
      assert.deepEqual(called(), []);
      assert.equal(unloaded(), false, "the building system's kernel keeps the game's profile");
    });
  }
});

describe("the AppArmor profile after the game: AppArmor installed or upgraded later", () => {
  const LATER = [
    { name: "installed later", before: { apparmor: 0 } },
    { name: "upgraded from AppArmor 3 to 4 (a release upgrade)", before: { apparmor: 3, enabled: true } },
  ];
  for (const { name, before } of LATER) {
    test(`${name}: its trigger places the profile and loads it`, () => {
      system(before);
      run("postinst", "configure", "");
      assert.ok(!existsSync(at(PROFILE)));
      system({ apparmor: 4, enabled: true });
      assert.equal(run("postinst", "triggered", "/etc/apparmor.d/abi"), "");
      assert.equal(readFileSync(at(PROFILE), "utf8"), SHIPPED);
      assert.deepEqual(loads(), [LOAD]);
    });
  }

  test("the trigger watches the folder both AppArmor 3 and 4 ship, and waits for nothing", () => {
    const lines = readFileSync(join(HERE, "triggers"), "utf8").split("\n").filter((line) => line && !line.startsWith("#"));
    assert.deepEqual(lines, ["interest-noawait /etc/apparmor.d/abi"]);
  });
});

describe("the AppArmor profile through upgrade, removal and purge", () => {
  test("an upgrade keeps the site's additions; removal takes the profile away and out of the kernel; purge takes the additions and the administrator's links", () => {
    system({ apparmor: 4, enabled: true });
    run("postinst", "configure", "");
    writeFileSync(at(LOCAL), "  # the site's own rule\n");
    writeFileSync(at(PROFILE), "an older version's profile\n");
    run("postinst", "configure", "0.0.9");
    assert.equal(readFileSync(at(PROFILE), "utf8"), SHIPPED);
    assert.equal(readFileSync(at(LOCAL), "utf8"), "  # the site's own rule\n");

    writeFileSync(at(`${KERNEL}/profiles`), "hollowgatedos (unconfined)\n");
    mkdirSync(at("var/cache/apparmor/0123abcd.0"), { recursive: true });
    writeFileSync(at("var/cache/apparmor/0123abcd.0/hollowgatedos"), "compiled");
    for (const folder of ["disable", "force-complain"]) {
      mkdirSync(at(`etc/apparmor.d/${folder}`));
      symlinkSync("../hollowgatedos", at(`etc/apparmor.d/${folder}/hollowgatedos`));
    }
    run("postrm", "remove");
    assert.ok(!existsSync(at(PROFILE)));
    assert.ok(!existsSync(at("var/cache/apparmor/0123abcd.0/hollowgatedos")));
    assert.equal(unloaded(), "hollowgatedos");
    assert.ok(existsSync(at(LOCAL)), "the site's additions stay until purge");
    assert.ok(readdirSync(at("etc/apparmor.d/disable")).length === 1, "the administrator's choice stays until purge");

    run("postrm", "purge");
    for (const path of [LOCAL, "etc/apparmor.d/disable/hollowgatedos", "etc/apparmor.d/force-complain/hollowgatedos"]) {
      assert.ok(!existsSync(at(path)) && !readdirSync(at(join(path, ".."))).includes("hollowgatedos"), `${path} is gone`);
    }
    assert.ok(existsSync(at("etc/apparmor.d/local")), "AppArmor's own folder stays");
  });

  test("removal from a chroot leaves the host's kernel alone", () => {
    system({ apparmor: 4, enabled: true, loaded: true, chroot: true });
    writeFileSync(at(PROFILE), SHIPPED);
    run("postrm", "remove");
    assert.ok(!existsSync(at(PROFILE)));
    assert.equal(unloaded(), false);
  });

  test("on AppArmor 3, a profile left by an earlier install is taken away again", () => {
    system({ apparmor: 3 });
    writeFileSync(at(PROFILE), SHIPPED);
    run("postinst", "configure", "0.0.9");
    assert.ok(!existsSync(at(PROFILE)));
  });
});
