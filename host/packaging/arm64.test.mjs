// The arm64 package (scripts/build-arm64.sh) in the Debian 12 arm64 system it
// was built against (scripts/arm64/make-tree.sh), whose programs run here
// under qemu-user: what it says it is, lintian, installed with that system's
// apt, played by an ordinary user in a virtual desktop of this machine with
// its record kept across a restart, and purged leaving nothing behind.
// Needs root.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import { DebianTree } from "./debian-tree.mjs";

const run = promisify(execFile);
const BUILD = new URL("../../build-arm64/", import.meta.url).pathname;
const TREE = process.env.HOLLOWGATE_ARM64_TREE ?? "/var/cache/hollowgatedos-build/debian12-arm64";
const DEB = existsSync(BUILD) && readdirSync(BUILD).find((name) => /^hollowgatedos_.*_arm64\.deb$/.test(name));
const READY = process.env.HOLLOWGATE_ARM64 !== "0" && DEB && existsSync(join(TREE, "usr/bin/apt-get")) && process.getuid() === 0;
// Emulated, the game takes seconds to show what it shows natively in a
// fraction of one; a machine under load makes that tens of seconds.
const PATIENCE = 120_000;
// qemu-user refuses new namespaces with EINVAL, which bubblewrap takes for a
// kernel without them ("Creating new namespace failed, likely because the
// kernel does not support user namespaces. ..."): said as seen, with no
// advice about the kernel's settings, which would not help.
const SANDBOX_UNDER_EMULATION =
  "hollowgatedos: the web sandbox cannot start here (bubblewrap: Creating new namespace failed), so the game plays without it";
const ELF_MACHINE_AARCH64 = 183;
// Where a package's files go; what the system keeps of its own state is left out.
const SYSTEM_FOLDERS = ["/etc", "/usr", "/var/lib", "/opt"];
const SYSTEM_STATE = /^\/var\/lib\/(dpkg|apt|ucf)\//;

const tree = new DebianTree(TREE, { patience: PATIENCE });

/** Every path under the system's folders in the tree, with its kind: the files a package may leave. */
async function systemFiles() {
  const { stdout } = await tree.run("find", ...SYSTEM_FOLDERS, "-xdev", "-printf", "%y %p\n");
  return stdout.split("\n").filter((line) => line && !SYSTEM_STATE.test(line.slice(2)));
}

describe("the arm64 package in a Debian 12 arm64 system, emulated", { skip: !READY && `no arm64 package in ${BUILD} or no arm64 tree at ${TREE} (scripts/build-arm64.sh makes both, as root)` }, () => {
  let staging;
  let deb;
  let beforeInstall;
  before(async () => {
    // apt reads the package as its own unprivileged user.
    staging = mkdtempSync("/tmp/hollowgate-arm64-");
    chmodSync(staging, 0o755);
    deb = join(staging, DEB);
    copyFileSync(join(BUILD, DEB), deb);
    chmodSync(deb, 0o644);
    await tree.prepare();
    beforeInstall = await systemFiles();
  });
  after(() => rmSync(staging, { recursive: true, force: true }));

  test("is an arm64 package of an aarch64 program, depending on what the arm64 system's dpkg-shlibdeps finds, the engine's library among them", async () => {
    const field = async (name) => (await run("dpkg-deb", ["--field", deb, name])).stdout.trim();
    assert.equal(await field("Architecture"), "arm64");
    const depends = await field("Depends");
    assert.match(depends, /(^|, )libwebkit2gtk-4\.1-0 \(>= [^)]+\)(, |$)/, depends);
    assert.match(depends, /(^|, )libc6 \(>= [^)]+\)(, |$)/, depends);
    const program = join(staging, "program");
    await run("sh", ["-c", 'dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/games/hollowgatedos > "$2"', "extract", deb, program]);
    const { stdout: header } = await run("od", ["-An", "-tu2", "-j18", "-N2", program]);
    assert.equal(Number(header), ELF_MACHINE_AARCH64);
  });

  test("passes lintian with no error or warning", async () => {
    const { stdout, stderr, code = 0 } = await run("lintian", ["--fail-on", "error,warning", deb]).catch((failure) => failure);
    assert.doesNotMatch(stdout, /^[EW]: /m, stdout + stderr);
    assert.equal(code, 0, `lintian ended with ${code}: ${stdout}${stderr}`);
  });

  test("installs with the system's apt, cleanly", async () => {
    const { stderr } = await tree.run("apt-get", "install", "-y", "-q", deb);
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    const { stdout: architecture } = await tree.run("dpkg-query", "--show", "--showformat=${Architecture}", "hollowgatedos");
    assert.equal(architecture, "arm64");
  });

  test("plays as an ordinary user: banner, help, the decoder downloaded and still there after a restart, shutdown with 0", async () => {
    await tree.withSession(async (session) => {
      const checkStandardError = (game) => assert.deepEqual(game.stderr.split("\n").filter(Boolean), [SANDBOX_UNDER_EMULATION], game.describe());
      const first = await tree.startInstalled(session);
      await tree.play(session, first, "help", 2 + 5);
      await tree.downloadDecoder(session);
      await tree.shutDown(session, first);
      checkStandardError(first);

      const second = await tree.startInstalled(session);
      await tree.play(session, second, "dir", 2 + 1 + 5); // decoder.EXE too
      await tree.shutDown(session, second);
      checkStandardError(second);
    });
  });

  test("purges, leaving nothing of it in the system", async () => {
    const { stderr } = await tree.run("apt-get", "purge", "-y", "-q", "hollowgatedos");
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    assert.deepEqual(await systemFiles(), beforeInstall);
  });
});
