// A private X display and a window manager on it, for the desktop, wine and
// bench runs.
import { execFile, spawn } from "node:child_process";
import { promisify } from "node:util";
import { readFirstLine, waitFor } from "./waiting.mjs";

const run = promisify(execFile);

/**
 * Starts a virtual X display of `screen`'s size; `track` takes the server's
 * process. Resolves to { xvfb, display }, display as ":N".
 */
export async function startDisplay(screen, track) {
  const xvfb = track(
    spawn("Xvfb", ["-displayfd", "3", "-screen", "0", `${screen.width}x${screen.height}x24`, "-nolisten", "tcp"], {
      stdio: ["ignore", "ignore", "ignore", "pipe"],
    }),
  );
  return { xvfb, display: `:${await readFirstLine(xvfb.stdio[3])}` };
}

/** The root window's property `name` as xprop prints it, or null where the display does not answer. */
async function rootProperty(env, name) {
  try {
    return (await run("xprop", ["-root", name], { env })).stdout;
  } catch {
    return null;
  }
}

async function windowManagerRunning(env) {
  return (await rootProperty(env, "_NET_SUPPORTING_WM_CHECK"))?.includes("window id") ?? false;
}

/** Starts openbox on `env`'s display and waits until it manages it; `track` takes its process. */
export async function startWindowManager(env, track) {
  // A second try covers a window manager that dies or stalls on a display
  // that has only just come up.
  for (let attempt = 1; ; attempt++) {
    const openbox = track(spawn("openbox", [], { env, stdio: ["ignore", "ignore", "pipe"] }));
    let complaint = "";
    openbox.stderr.on("data", (chunk) => (complaint += chunk));
    const state = async () => {
      const display = (await rootProperty(env, "_NET_SUPPORTING_WM_CHECK")) === null ? "does not answer" : "answers";
      return `openbox ${openbox.exitCode === null ? "is running" : `ended with ${openbox.exitCode}`}; its stderr: ${JSON.stringify(complaint)}; the display ${display}`;
    };
    try {
      await waitFor(
        async () => {
          if (openbox.exitCode !== null) throw new Error(`openbox did not start: ${await state()}`);
          return windowManagerRunning(env);
        },
        { what: "openbox", seen: state },
      );
      return;
    } catch (error) {
      openbox.kill("SIGKILL");
      if (attempt === 2) throw error;
    }
  }
}
