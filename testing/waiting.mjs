// Waiting in tests: for a condition, for a promise within a bound, and for
// the lines a child process writes.
import { setTimeout as sleep } from "node:timers/promises";

/** The first line `stream` gives, trimmed. */
export function readFirstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = "";
    stream.on("data", (chunk) => {
      text += chunk;
      const end = text.indexOf("\n");
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on("end", () => reject(new Error(`stream ended before a line: ${text}`)));
  });
}

/** Calls `handle` with each whole line of text that `stream` gives. */
export function eachLine(stream, handle) {
  let partial = "";
  stream.setEncoding("utf8");
  stream.on("data", (chunk) => {
    const lines = (partial + chunk).split("\n");
    partial = lines.pop();
    for (const line of lines) handle(line);
  });
}

/**
 * Polls `check` until it returns something truthy. On time-out the error says
 * what was awaited and what `seen()` last reported.
 */
export async function waitFor(check, { timeout = 15000, interval = 100, what = "condition", seen } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) {
      const saw = seen ? `; ${await seen()}` : "";
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${saw}`);
    }
    await sleep(interval);
  }
}

/** Settles as `promise` does, the moment it does, or fails after `timeout` ms waiting for `what`. */
export function within(promise, { timeout = 15000, what, seen } = {}) {
  let timer;
  const expired = new Promise((resolve, reject) => {
    timer = setTimeout(async () => {
      const saw = seen ? `; ${await seen()}` : "";
      reject(new Error(`timed out after ${timeout} ms waiting for ${what}${saw}`));
    }, timeout);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}
