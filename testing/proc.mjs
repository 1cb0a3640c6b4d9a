// What /proc tells of processes (their children, state, CPU time and
// environment) and of mounts.
import { readdirSync, readFileSync } from "node:fs";
import { spawnSync } from "node:child_process";

/** Names of the processes below `pid`, children first. */
export function descendants(pid) {
  const found = [];
  const visit = (parent) => {
    let children = [];
    for (const task of readdirSync(`/proc/${parent}/task`, { withFileTypes: false })) {
      try {
        children.push(...readFileSync(`/proc/${parent}/task/${task}/children`, "utf8").split(" ").filter(Boolean));
      } catch {
        // the task ended meanwhile
      }
    }
    for (const child of children) {
      try {
        found.push({ pid: Number(child), name: readFileSync(`/proc/${child}/comm`, "utf8").trim() });
        visit(child);
      } catch {
        // the child ended meanwhile
      }
    }
  };
  try {
    visit(pid);
  } catch {
    // the process itself has ended
  }
  return found;
}

/** The fields of /proc/<pid>/stat after the process's name (its third field on); null once it has gone. */
function statAfterName(pid) {
  try {
    return readFileSync(`/proc/${pid}/stat`, "utf8").split(") ").pop().split(" ");
  } catch {
    return null;
  }
}

/** Whether the process still runs: not gone, and not ended and waiting to be reaped. */
export function isRunning(pid) {
  const state = statAfterName(pid)?.[0];
  return state !== undefined && !["Z", "X"].includes(state);
}

/** The CPU time the processes have used so far, in clock ticks. */
export function cpuTicks(processes) {
  let ticks = 0;
  for (const { pid } of processes) {
    // utime and stime, the 14th and 15th fields: the 12th and 13th after the name.
    const fields = statAfterName(pid);
    if (fields) ticks += Number(fields[11]) + Number(fields[12]);
  }
  return ticks;
}

/** A process's environment as a Map (empty once it has ended). */
export function environOf(pid) {
  try {
    return new Map(readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").filter(Boolean).map((entry) => entry.split(/=(.*)/s).slice(0, 2)));
  } catch {
    return new Map();
  }
}

/** Kills a process, which may have gone already. */
export function killQuietly(pid) {
  try {
    process.kill(pid, "SIGKILL");
  } catch {
    // already gone
  }
}

/**
 * Where Debian 13's GTK or the engine's sandbox has the bus start the
 * document portal, its FUSE mount stays in the runtime folder after the
 * portal has gone; it is let go of lazily, so that the folder can be removed.
 */
export function unmountEverythingUnder(folder) {
  const mounts = readFileSync("/proc/self/mountinfo", "utf8")
    .split("\n")
    .map((line) => line.split(" ")[4])
    .filter((path) => path?.startsWith(`${folder}/`))
    .reverse();
  for (const mount of mounts) {
    const ways = [["umount", "--lazy", mount], ["fusermount3", "-u", "-z", mount], ["fusermount", "-u", "-z", mount]];
    const done = ways.some(([command, ...args]) => spawnSync(command, args, { stdio: "ignore" }).status === 0);
    if (!done) throw new Error(`cannot unmount ${mount}, which stays in the way of removing ${folder}`);
  }
}
