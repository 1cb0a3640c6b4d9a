// Builds what we publish a second time, in another folder, with another
// umask and a later clock, and compares it byte for byte with the build the
// test run made: the served page, the Linux program, the .deb, the arm64 .deb
// (unless HOLLOWGATE_ARM64=0), and (unless HOLLOWGATE_WINDOWS=0) the Windows
// program and its installer. A difference is
// shown with diffoscope. The second build is of the work tree's tracked files
// as they stand, at the last commit's time, as the first build was; with the
// Windows build at hand it is made by scripts/release.sh, whose dist/ is
// checked too.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const ROOT = new URL("..", import.meta.url).pathname;
const WINDOWS = process.env.HOLLOWGATE_WINDOWS !== "0";
const ARM64 = process.env.HOLLOWGATE_ARM64 !== "0";
// The packages are named after the project's version, as scripts/release.sh finds them.
const VERSION = readFileSync(join(ROOT, "CMakeLists.txt"), "utf8").match(/^project\(hollowgatedos VERSION ([0-9.]+)/m)[1];
const ARTIFACTS = [
  "build/page/index.html",
  "build/host/gtk/hollowgatedos",
  `build/hollowgatedos_${VERSION}_amd64.deb`,
  ...(ARM64 ? [`build-arm64/hollowgatedos_${VERSION}_arm64.deb`] : []),
  ...(WINDOWS ? ["build-windows/host/win32/hollowgatedos.exe", `build-windows/host/win32/HollowgateDOS-${VERSION}-setup.exe`] : []),
];

const git = (...args) => execFileSync("git", ["-C", ROOT, ...args], { encoding: "utf8" }).trim();
const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");
const buildinfoOf = (deb) => deb.replace(/\.deb$/, ".buildinfo");

/** A .buildinfo's fields: { name: value }, a value of several lines with its first line's text first. */
function buildinfoFields(file) {
  const fields = {};
  for (const match of readFileSync(file, "utf8").matchAll(/^([\w-]+):(.*(?:\n .*)*)/gm)) fields[match[1]] = match[2].trim();
  return fields;
}

describe("a second build", () => {
  // Beside the first build, on the same file system: CPack counts each
  // folder's size as the file system gives it in the .deb's Installed-Size,
  // and a tmpfs /tmp (Debian 13's default) gives other sizes than ext4.
  const scratch = mkdtempSync(join(ROOT, "build-second-"));
  const second = join(scratch, "elsewhere");
  before(() => {
    // Tracked files as they stand, committed or not.
    const tree = git("stash", "create") || "HEAD";
    git("worktree", "add", "--detach", second, tree);
    // With the Windows build at hand, the second build is a release.
    const steps = WINDOWS
      ? ["scripts/release.sh"]
      : ["scripts/build.sh", "scripts/package.sh", ...(ARM64 ? ["scripts/build-arm64.sh"] : [])];
    const built = spawnSync("bash", ["-c", `umask 077 && ${steps.join(" && ")}`], {
      cwd: second,
      env: { ...process.env, SOURCE_DATE_EPOCH: git("log", "-1", "--format=%ct") },
      encoding: "utf8",
      maxBuffer: 1 << 28,
    });
    assert.equal(built.status, 0, `the second build failed:\n${built.stdout.slice(-4000)}\n${built.stderr.slice(-4000)}`);
  });
  after(() => {
    spawnSync("git", ["-C", ROOT, "worktree", "remove", "--force", second]);
    rmSync(scratch, { recursive: true, force: true });
  });

  test("gives the same bytes for everything we publish", () => {
    const differing = [];
    for (const artifact of ARTIFACTS) {
      const first = join(ROOT, artifact);
      const again = join(second, artifact);
      assert.ok(existsSync(first) && existsSync(again), `${artifact} was built both times`);
      if (sha256(first) === sha256(again)) continue;
      const shown = spawnSync("diffoscope", ["--text", "-", "--max-text-report-size", "20000", first, again], {
        encoding: "utf8",
        maxBuffer: 1 << 28,
      });
      differing.push(`${artifact}:\n${shown.stdout || shown.stderr}`);
    }
    assert.deepEqual(differing, [], differing.join("\n\n"));
  });

  test("a release holds the packages and the commit's source, each in SHA256SUMS", { skip: !WINDOWS && "a release needs the Windows build" }, () => {
    const dist = join(second, "dist");
    const deb = `hollowgatedos_${VERSION}_amd64.deb`;
    const arm64Deb = `hollowgatedos_${VERSION}_arm64.deb`;
    const installer = `HollowgateDOS-${VERSION}-setup.exe`;
    const source = `hollowgatedos-${VERSION}.tar.gz`;
    const published = [installer, source, deb, buildinfoOf(deb), ...(ARM64 ? [arm64Deb, buildinfoOf(arm64Deb)] : [])];
    assert.deepEqual(readdirSync(dist).sort(), [...published, "SHA256SUMS"].sort());
    const sums = spawnSync("sha256sum", ["--check", "--strict", "SHA256SUMS"], { cwd: dist, encoding: "utf8" });
    assert.equal(sums.status, 0, sums.stdout + sums.stderr);
    assert.equal(readFileSync(join(dist, "SHA256SUMS"), "utf8").trim().split("\n").length, published.length);
    assert.equal(sha256(join(dist, deb)), sha256(join(ROOT, "build", deb)), "the release's .deb is the first build's");
    if (ARM64) assert.equal(sha256(join(dist, arm64Deb)), sha256(join(ROOT, "build-arm64", arm64Deb)), "its arm64 .deb too");
    assert.equal(sha256(join(dist, installer)), sha256(join(ROOT, "build-windows/host/win32", installer)), "its installer too");
    // The archive's builds take the commit's time from the file git archive filled in.
    const epoch = execFileSync("tar", ["-xzOf", join(dist, source), `hollowgatedos-${VERSION}/scripts/source-date-epoch`], { encoding: "utf8" });
    const committed = execFileSync("git", ["-C", second, "log", "-1", "--format=%ct"], { encoding: "utf8" }).trim();
    assert.equal(epoch.trim(), committed);
  });

  const PACKAGES = [`build/hollowgatedos_${VERSION}_amd64.deb`, ...(ARM64 ? [`build-arm64/hollowgatedos_${VERSION}_arm64.deb`] : [])];
  for (const deb of PACKAGES) {
    test(`the .buildinfo beside ${deb}: its sums, and the package versions it was built with, named the same way by the second build`, () => {
      const first = buildinfoFields(join(ROOT, buildinfoOf(deb)));
      const again = buildinfoFields(join(second, buildinfoOf(deb)));
      const name = deb.split("/").pop();
      assert.match(first["Checksums-Sha256"], new RegExp(`^${sha256(join(ROOT, deb))} \\d+ ${name.replaceAll(".", "\\.")}$`));
      const versions = first["Installed-Build-Depends"].split(",\n").map((line) => line.trim());
      assert.ok(versions.length > 100 && versions.every((line) => /^[a-z0-9][a-z0-9+.-]* \(= [^)]+\)$/.test(line)), first["Installed-Build-Depends"]);
      assert.ok(versions.some((line) => line.startsWith("libwebkit2gtk-4.1-dev (= ")), "the engine it was built against");
      assert.equal(again["Installed-Build-Depends"], first["Installed-Build-Depends"]);
      assert.equal(again.Environment, first.Environment);
    });
  }
});

describe("a release", () => {
  test("is refused in a work tree with changes not committed, before anything is built", () => {
    const scratch = mkdtempSync(join(ROOT, "build-dirty-"));
    const tree = join(scratch, "tree");
    try {
      git("worktree", "add", "--detach", tree, "HEAD");
      writeFileSync(join(tree, "README.md"), "changed\n", { flag: "a" });
      const released = spawnSync("scripts/release.sh", [], { cwd: tree, encoding: "utf8" });
      assert.equal(released.status, 1);
      assert.equal(released.stderr, "release.sh: the work tree has changes that are not committed; a release is made of a commit\n");
      assert.ok(!existsSync(join(tree, "build")) && !existsSync(join(tree, "dist")), "nothing was built");
    } finally {
      spawnSync("git", ["-C", ROOT, "worktree", "remove", "--force", tree]);
      rmSync(scratch, { recursive: true, force: true });
    }
  });
});
