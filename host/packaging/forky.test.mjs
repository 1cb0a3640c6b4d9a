// The built package on Debian's next release (forky: Orca 51, a newer
// WebKitGTK and ATK), in a tree that scripts/test-trees/make-tree.sh makes:
// installed with the tree's apt, played by ear with its Orca, and purged.
// Needs root.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { DebianTree, stageBuiltPackage } from "./debian-tree.mjs";
import { READ_BACK, assertFirstCommandTold } from "../../testing/orca.mjs";
import { assertPlayedInFocusMode } from "./played-by-ear.mjs";

const TREE = join(process.env.HOLLOWGATE_TREES ?? "/var/cache/hollowgatedos-test", "forky");
const READY = process.env.HOLLOWGATE_FORKY !== "0" && existsSync(join(TREE, "usr/bin/apt-get")) && process.getuid() === 0;

const tree = new DebianTree(TREE);

describe("the package on Debian's next release", { skip: !READY && `no forky tree at ${TREE} (scripts/test-trees/make-tree.sh forky makes one, as root)` }, () => {
  let staging;
  before(async () => {
    staging = stageBuiltPackage("/tmp/hollowgate-forky-");
    await tree.prepare();
    const { stderr } = await tree.run("apt-get", "install", "-y", "-q", staging);
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
  });
  after(() => rmSync(dirname(staging), { recursive: true, force: true }));

  // Orca 51 at first heard nothing of the page in some starts, then read it
  // in browse mode and took the first command's letters for its own keys.
  test("played by ear with its Orca, started before the game as a blind player starts it: in focus mode from the start, every key reaches the game and every answer is said, an answer read back line by line, the window called by its name", async () => {
    const said = await tree.playedByEar({ readBack: READ_BACK });
    assertPlayedInFocusMode(said);
  });

  test("its Orca started while the game runs: the first command's every key reaches the game and its answer is said", async () => {
    assertFirstCommandTold(await tree.firstCommandWithOrcaStartedLater());
  });

  test("purges cleanly", async () => {
    const { stderr } = await tree.run("apt-get", "purge", "-y", "-q", "hollowgatedos");
    assert.doesNotMatch(stderr, /^(W|E): /m, stderr);
    assert.ok(!existsSync(join(TREE, "usr/games/hollowgatedos")));
  });
});
