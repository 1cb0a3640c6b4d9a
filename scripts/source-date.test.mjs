// The time stamp every build writes, wherever the source came from: a clone,
// a source archive, or a copied tree without history.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const ROOT = new URL("..", import.meta.url).pathname;
const RELEASE_DATE = readFileSync(join(ROOT, "CMakeLists.txt"), "utf8").match(/^set\(HOLLOWGATE_RELEASE_DATE "([0-9-]+)"\)$/m)[1];
const RELEASE_NOON = String(Date.parse(`${RELEASE_DATE}T12:00:00Z`) / 1000);

/** The three files the script needs, copied as they stand, with `sourceDateFile` as the epoch file. */
const copiedTree = (sourceDateFile) => (tree) => {
  mkdirSync(join(tree, "scripts"));
  copyFileSync(join(ROOT, "scripts/reproducible-build.sh"), join(tree, "scripts/reproducible-build.sh"));
  copyFileSync(join(ROOT, "CMakeLists.txt"), join(tree, "CMakeLists.txt"));
  writeFileSync(join(tree, "scripts/source-date-epoch"), sourceDateFile);
};

/** The same files as git archive gives them for the last commit. */
const archivedTree = (tree) => {
  const archive = execFileSync("git", ["-C", ROOT, "archive", "--format=tar", "HEAD", "scripts/reproducible-build.sh", "scripts/source-date-epoch", "CMakeLists.txt"]);
  execFileSync("tar", ["-x", "-C", tree], { input: archive });
};

/** Sources the script in a tree that is no git repository, laid out by `lay`; returns its status, epoch and stderr. */
function epochIn(lay, environment = {}) {
  const tree = mkdtempSync(join(tmpdir(), "hollowgate-epoch-"));
  try {
    lay(tree);
    const env = { ...process.env, GIT_CEILING_DIRECTORIES: tmpdir(), ...environment };
    if (!("SOURCE_DATE_EPOCH" in environment)) delete env.SOURCE_DATE_EPOCH;
    const result = spawnSync("bash", ["-c", "set -euo pipefail; . scripts/reproducible-build.sh; echo \"$SOURCE_DATE_EPOCH\""], {
      cwd: tree,
      env,
      encoding: "utf8",
    });
    return { status: result.status, epoch: result.stdout.trim(), stderr: result.stderr };
  } finally {
    rmSync(tree, { recursive: true, force: true });
  }
}

describe("the build's time stamp", () => {
  const COMMITTED = execFileSync("git", ["-C", ROOT, "log", "-1", "--format=%ct"], { encoding: "utf8" }).trim();
  const cases = [
    { name: "a source archive: the commit time git archive filled in", lay: archivedTree, want: COMMITTED, said: "" },
    { name: "a copy without history: the release date, said in one line", lay: copiedTree("$Format:%ct$\n"), want: RELEASE_NOON, said: new RegExp(`^reproducible-build: no git history .* ${RELEASE_DATE} 12:00 UTC .*\n$`) },
    { name: "the builder's own choice wins", lay: copiedTree("$Format:%ct$\n"), env: { SOURCE_DATE_EPOCH: "1700000000" }, want: "1700000000", said: "" },
  ];
  for (const { name, lay, env, want, said } of cases) {
    test(name, () => {
      const { status, epoch, stderr } = epochIn(lay, env);
      assert.equal(status, 0, stderr);
      assert.equal(epoch, want);
      if (typeof said === "string") assert.equal(stderr, said);
      else assert.match(stderr, said);
    });
  }

  test("a time stamp that is no number stops the build with one line", () => {
    const { status, stderr } = epochIn(copiedTree("$Format:%ct$\n"), { SOURCE_DATE_EPOCH: "yesterday" });
    assert.equal(status, 1);
    assert.equal(stderr, "reproducible-build: SOURCE_DATE_EPOCH must be a time in seconds since 1970, not 'yesterday'\n");
  });
});
