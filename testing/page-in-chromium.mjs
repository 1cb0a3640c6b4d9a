// The served page in Chromium's engine, which Windows' web view is, and
// whose readers hear only what the page itself tells them: served from a
// loopback address and shown in a window of its own (--app), its
// accessibility on as with a screen reader running. No host bridge.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";

const SERVED_PAGE = new URL("../build/page/index.html", import.meta.url).pathname;

/** Serves the page; resolves to { url, close() }. */
export async function servePage() {
  const page = readFileSync(SERVED_PAGE);
  const server = createServer((request, response) => {
    response.setHeader("content-type", "text/html; charset=utf-8");
    response.end(page);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}/index.html`, close: () => server.close() };
}

/**
 * Starts Chromium through `command` (its program, or a command that runs
 * it) in `session` with `env`, showing `url`, its profile in `folder`;
 * returns the child process, which the session ends with itself.
 */
export function showInChromium(session, { command = ["/usr/bin/chromium"], env, url, folder }) {
  const [program, ...args] = command;
  // No sandbox: as root, Chromium refuses one, and what is heard is the same.
  const options = ["--no-sandbox", `--user-data-dir=${join(folder, "chromium")}`, "--no-first-run", "--disable-gpu", "--force-renderer-accessibility", `--app=${url}`];
  const chromium = spawn(program, [...args, ...options], { env: { ...env, ACCESSIBILITY_ENABLED: "1" }, stdio: "ignore" });
  session.children.push(chromium);
  return chromium;
}
