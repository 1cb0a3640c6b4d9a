// What the package's scripts do with the game's AppArmor profile on each kind
// of system, in a stand-in root (DPKG_ROOT) with a stand-in apparmor_parser
// that answers as AppArmor 3's or 4's does and notes how it was called.
import { afterEach, beforeEach, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

const HERE = new URL("apparmor/", import.meta.url).pathname;
const SHIPPED = readFileSync(join(HERE, "hollowgatedos"), "utf8");
const PROFILE = "etc/apparmor.d/hollowgatedos";
const LOCAL = "etc/apparmor.d/local/hollowgatedos";
const MEDIATION = "sys/kernel/security/apparmor/features/namespaces/userns_create";

// AppArmor 3's parser knows neither abi/4.0 nor the userns rule.
const parser = (version) => `#!/bin/sh
echo "$*" >>"$CALLS"
case " $* " in
*" --skip-kernel-load "*) [ ${version} -ge 4 ] || { echo "AppArmor parser error: unknown rule userns" >&2; exit 1; } ;;
esac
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
  // Only the tools the scripts may use, so that no parser of this machine's answers.
  mkdirSync(join(root, "tools"));
  for (const tool of ["cp", "mv", "rm", "mkdir"]) symlinkSync(spawnSync("sh", ["-c", `command -v ${tool}`], { encoding: "utf8" }).stdout.trim(), join(root, "tools", tool));
});
afterEach(() => rmSync(root, { recursive: true, force: true }));

/** Sets the stand-in root up as `system` describes it. */
function system({ apparmor, mediation = false }) {
  if (!apparmor) return;
  mkdirSync(join(root, "etc/apparmor.d"), { recursive: true });
  writeFileSync(join(root, "tools/apparmor_parser"), parser(apparmor), { mode: 0o755 });
  if (mediation) {
    mkdirSync(dirname(join(root, MEDIATION)), { recursive: true });
    writeFileSync(join(root, MEDIATION), "yes\n");
  }
}

function run(script, ...args) {
  const result = spawnSync("/bin/sh", [join(HERE, script), ...args], {
    env: { PATH: join(root, "tools"), DPKG_ROOT: root, CALLS: calls },
    encoding: "utf8",
  });
  assert.equal(result.status, 0, `${script} ${args.join(" ")}: ${result.stderr}`);
  assert.equal(result.stderr, "", `${script} ${args.join(" ")} says nothing`);
}

const at = (path) => join(root, path);
const everything = () => readdirSync(root, { recursive: true }).sort();
const loads = () => readFileSync(calls, "utf8").split("\n").filter((line) => line.includes("--replace"));

describe("the AppArmor profile at install", () => {
  const SYSTEMS = [
    { name: "no AppArmor: left alone", system: { apparmor: 0 }, placed: false, loaded: false },
    { name: "AppArmor 3 (Debian 12, Ubuntu 22.04): its parser cannot read the profile, so it is not placed", system: { apparmor: 3 }, placed: false, loaded: false },
    { name: "AppArmor 4, a kernel that does not restrict user namespaces: placed for the next boot", system: { apparmor: 4 }, placed: true, loaded: false },
    { name: "AppArmor 4, a kernel that restricts user namespaces (Ubuntu 24.04): placed and loaded", system: { apparmor: 4, mediation: true }, placed: true, loaded: true },
  ];
  for (const { name, system: kind, placed, loaded } of SYSTEMS) {
    test(name, () => {
      system(kind);
      const before = everything();
      run("postinst", "configure", "");
      assert.equal(existsSync(at(PROFILE)), placed);
      if (placed) {
        assert.equal(readFileSync(at(PROFILE), "utf8"), SHIPPED);
        assert.ok(existsSync(at(LOCAL)), "the site's own additions have their file");
      }
      assert.deepEqual(loads(), loaded ? [`--base ${at("etc/apparmor.d")} --replace --skip-read-cache --write-cache ${at(PROFILE)}`] : []);
      if (!kind.apparmor) assert.deepEqual(everything(), before, "nothing written");
    });
  }
});

describe("the AppArmor profile through upgrade, removal and purge", () => {
  test("an upgrade keeps the site's additions; removal takes the profile away and unloads it; purge takes the additions", () => {
    system({ apparmor: 4, mediation: true });
    run("postinst", "configure", "");
    writeFileSync(at(LOCAL), "  # the site's own rule\n");
    writeFileSync(at(PROFILE), "an older version's profile\n");
    run("postinst", "configure", "0.0.9");
    assert.equal(readFileSync(at(PROFILE), "utf8"), SHIPPED);
    assert.equal(readFileSync(at(LOCAL), "utf8"), "  # the site's own rule\n");

    mkdirSync(at("var/cache/apparmor/0123abcd.0"), { recursive: true });
    writeFileSync(at("var/cache/apparmor/0123abcd.0/hollowgatedos"), "compiled");
    run("postrm", "remove");
    assert.ok(!existsSync(at(PROFILE)));
    assert.ok(!existsSync(at("var/cache/apparmor/0123abcd.0/hollowgatedos")));
    assert.ok(readFileSync(calls, "utf8").includes(`--remove ${at(PROFILE)}`), "unloaded");
    assert.ok(existsSync(at(LOCAL)), "the site's additions stay until purge");

    run("postrm", "purge");
    assert.ok(!existsSync(at(LOCAL)));
    assert.ok(existsSync(at("etc/apparmor.d/local")), "AppArmor's own folder stays");
  });

  test("on AppArmor 3, a profile left by an earlier install is taken away again", () => {
    system({ apparmor: 3 });
    writeFileSync(at(PROFILE), SHIPPED);
    run("postinst", "configure", "0.0.9");
    assert.ok(!existsSync(at(PROFILE)));
  });
});
