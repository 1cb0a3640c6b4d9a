// What the package's scripts do with the game's AppArmor profile on each kind
// of system, in a stand-in root (DPKG_ROOT) with stand-ins for AppArmor's
// tools: a parser that answers as AppArmor 3's or 4's does and notes how it
// was called, aa-enabled, ischroot and the kernel's AppArmor files.
import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const HERE = new URL("apparmor/", import.meta.url).pathname;
const SHIPPED = readFileSync(join(HERE, "hollowgatedos"), "utf8");
const PROFILE = "etc/apparmor.d/hollowgatedos";
const LOCAL = "etc/apparmor.d/local/hollowgatedos";
const KERNEL = "sys/kernel/security/apparmor";

// AppArmor 3's parser knows neither abi/4.0 nor the userns rule; either
// reads the site's additions from the folder given as --base.
const parser = (version) => `#!/bin/sh
echo "$*" >>"$CALLS"
base=
while [ $# -gt 0 ]; do
  [ "$1" = --base ] && base="$2"
  shift
done
[ ${version} -ge 4 ] || { echo "AppArmor parser error for hollowgatedos at line 5: unknown rule userns" >&2; exit 1; }
if grep -q broken "$base/local/hollowgatedos" 2>/dev/null; then
  echo "AppArmor parser error for $base/hollowgatedos in profile $base/local/hollowgatedos at line 1: syntax error" >&2
  exit 1
fi
exit 0
`;

let root;
let calls;
beforeEach(() => {
  root = mkdtempSync(join(tmpdir(), "hollowgate-apparmor-"));
  calls = join(root, "calls");
  writeFileSync(calls, "");
  mkdirSync(join(root, "usr/share/hollowgatedos/apparmor"), { recursive: true });
  writeFileSync(join(root, "usr/share/hollowgatedos/apparmor/hollowgatedos"), SHIPPED);
  // Only the tools the scripts may use, so that no tool of this machine's answers.
  mkdirSync(join(root, "tools"));
  for (const tool of ["cp", "mv", "rm", "mkdir", "grep", "head"]) symlinkSync(spawnSync("sh", ["-c", `command -v ${tool}`], { encoding: "utf8" }).stdout.trim(), join(root, "tools", tool));
});
afterEach(() => rmSync(root, { recursive: true, force: true }));

const at = (path) => join(root, path);
const tool = (name, script) => writeFileSync(at(`tools/${name}`), `#!/bin/sh\n${script}\n`, { mode: 0o755 });

/**
 * Sets the stand-in root up as `kind` describes it: AppArmor's version (0:
 * none), whether the kernel has it enabled (and the game's profile loaded),
 * whether the scripts run in a chroot.
 */
function system({ apparmor, enabled = false, loaded = false, chroot = false }) {
  tool("ischroot", `exit ${chroot ? 0 : 1}`);
  if (!apparmor) return;
  mkdirSync(at("etc/apparmor.d"), { recursive: true });
  writeFileSync(at("tools/apparmor_parser"), parser(apparmor), { mode: 0o755 });
  tool("aa-enabled", `exit ${enabled ? 0 : 1}`);
  if (enabled) {
    mkdirSync(at(KERNEL), { recursive: true });
    writeFileSync(at(`${KERNEL}/profiles`), loaded ? "hollowgatedos (unconfined)\n" : "");
  }
}

/** Runs a maintainer script; resolves to what it printed. */
function run(script, ...args) {
  const result = spawnSync("/bin/sh", [join(HERE, script), ...args], {
    env: { PATH: join(root, "tools"), DPKG_ROOT: root, CALLS: calls },
    encoding: "utf8",
  });
  assert.equal(result.status, 0, `${script} ${args.join(" ")}: ${result.stderr}`);
  assert.equal(result.stderr, "", `${script} ${args.join(" ")} says nothing on standard error`);
  return result.stdout;
}

const everything = () => readdirSync(root, { recursive: true }).sort();
const loads = () => readFileSync(calls, "utf8").split("\n").filter((line) => line.includes("--replace"));
const unloaded = () => existsSync(at(`${KERNEL}/.remove`)) && readFileSync(at(`${KERNEL}/.remove`), "utf8");
const LOAD = () => `--base ${at("etc/apparmor.d")} --replace --skip-read-cache --write-cache ${at(PROFILE)}`;
const NOT_PLACED = (reason) =>
  `hollowgatedos: ${at(PROFILE)} is not placed: AppArmor's parser does not read it with the site's additions in ${at(LOCAL)} (${reason})\n`;

describe("the AppArmor profile at install", () => {
  const SYSTEMS = [
    { name: "no AppArmor: left alone, without a word", system: { apparmor: 0 }, placed: false, loaded: false },
    {
      name: "AppArmor 3 (Debian 12, Ubuntu 22.04): its parser cannot read the profile, so it is not placed, and one line says so",
      system: { apparmor: 3, enabled: true },
      placed: false,
      loaded: false,
      said: () => NOT_PLACED("AppArmor parser error for hollowgatedos at line 5: unknown rule userns"),
    },
    { name: "AppArmor 4, not enabled in the kernel: placed for the next boot", system: { apparmor: 4 }, placed: true, loaded: false },
    { name: "AppArmor 4, enabled (Ubuntu 24.04): placed and loaded", system: { apparmor: 4, enabled: true }, placed: true, loaded: true },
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
      assert.deepEqual(loads(), loaded ? [LOAD()] : []);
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

  test("site's additions that do not parse: the profile is taken away and out of the kernel, and one line names the file", () => {
    system({ apparmor: 4, enabled: true, loaded: true });
    mkdirSync(at("etc/apparmor.d/local"), { recursive: true });
    writeFileSync(at(PROFILE), SHIPPED);
    writeFileSync(at(LOCAL), "  broken rule\n");
    assert.equal(
      run("postinst", "configure", "0.1.0"),
      NOT_PLACED(`AppArmor parser error for ${at("etc/apparmor.d")}/hollowgatedos in profile ${at("etc/apparmor.d")}/local/hollowgatedos at line 1: syntax error`),
    );
    assert.ok(!existsSync(at(PROFILE)));
    assert.equal(unloaded(), "hollowgatedos");
    assert.equal(readFileSync(at(LOCAL), "utf8"), "  broken rule\n", "the site's file is the site's");
  });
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
      assert.deepEqual(loads(), [LOAD()]);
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
