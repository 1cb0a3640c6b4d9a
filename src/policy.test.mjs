import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startListener } from "./testing/loopback-listener.mjs";
import { bootConsole, launchBrowser } from "./testing/page-harness.mjs";

const ELSEWHERE_HOST = "elsewhere.test";
const ELSEWHERE = `http://${ELSEWHERE_HOST}/outside`;
const ELSEWHERE_SOCKET = `ws://${ELSEWHERE_HOST}/outside`;

let browser;
before(async () => (browser = await launchBrowser()));

/**
 * Waits, on the real clock (the page's own is held), until the page's
 * reports of refused requests (window.violations) satisfy `complete`; returns them.
 */
async function violationsOnceReported(game, complete) {
  for (let waited = 0; ; waited += 50) {
    const reported = await game.page.evaluate(() => window.violations);
    if (complete(reported)) return reported;
    if (waited > 10000) throw new Error(`the page reported only ${JSON.stringify(reported)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
after(() => browser.close());

describe("the page's own policy", () => {
  // The loopback listener is one outside place, refused by Chromium itself to
  // a page on a public origin; a second, routed origin is refused by nothing
  // but the page's policy, which must say so once for each way.
  test("a script in the page can fetch, call, open a socket to or load an image from nothing outside it, and the game plays on", async () => {
    const { listener, received, address } = await startListener();
    const game = await bootConsole(browser);
    const elsewhere = [];
    await game.context.route(`http://${ELSEWHERE_HOST}/**`, (route) => {
      elsewhere.push(route.request().url());
      return route.fulfill({ body: "reached", headers: { "access-control-allow-origin": "*" } });
    });
    await game.context.routeWebSocket(`ws://${ELSEWHERE_HOST}/**`, (socket) => {
      elsewhere.push(socket.url());
      socket.close();
    });
    await game.page.evaluate(() => {
      window.violations = [];
      document.addEventListener("securitypolicyviolation", (e) => window.violations.push(`${e.effectiveDirective} ${e.blockedURI}`));
    });
    try {
      for (const target of [address, ELSEWHERE]) {
        const outcomes = await game.page.evaluate(async (address) => {
          const ended = (promise) => promise.then(() => "reached", (error) => `refused: ${error.name}`);
          const events = (target, ok, failed) =>
            new Promise((resolve, reject) => {
              target[ok] = resolve;
              target[failed] = () => reject(new TypeError(failed));
            });
          const request = new XMLHttpRequest();
          request.open("GET", address);
          const xhr = events(request, "onload", "onerror");
          request.send();
          let socket;
          try {
            socket = ended(events(new WebSocket(address.replace(/^http/, "ws")), "onopen", "onerror"));
          } catch (error) {
            socket = `refused: ${error.name}`;
          }
          const image = new Image();
          const loaded = events(image, "onload", "onerror");
          image.src = address;
          return {
            fetch: await ended(fetch(address)),
            xhr: await ended(xhr),
            webSocket: await socket,
            image: await ended(loaded),
          };
        }, target);
        for (const [way, outcome] of Object.entries(outcomes)) assert.match(outcome, /^refused/, `${way} to ${target}`);
      }
      // The page reports each refusal as it happens: once all four ways to
      // each place are reported, nothing of them is on its way.
      const loopback = new URL(address).host;
      const reported = await violationsOnceReported(game, (all) =>
        [loopback, ELSEWHERE_HOST].every((host) => all.filter((v) => v.includes(host)).length >= 4),
      );
      assert.deepEqual(received, [], "the listener heard nothing");
      assert.deepEqual(elsewhere, [], "the routed origin heard nothing");
      assert.deepEqual(
        reported.filter((v) => v.includes(ELSEWHERE_HOST)).sort(),
        [`connect-src ${ELSEWHERE}`, `connect-src ${ELSEWHERE}`, `connect-src ${ELSEWHERE_SOCKET}`, `img-src ${ELSEWHERE}`].sort(),
        "one refusal of the page's policy for each way",
      );
      assert.ok((await game.command("help")).includes("shutdown"), "the game plays on");
    } finally {
      listener.close();
      await game.close();
    }
  });

  test("a form in the page posts to nothing outside it", async () => {
    const { listener, received, address } = await startListener();
    const game = await bootConsole(browser);
    try {
      await game.page.evaluate((address) => {
        window.violations = [];
        document.addEventListener("securitypolicyviolation", (e) => window.violations.push(`${e.effectiveDirective} ${e.blockedURI}`));
        const form = Object.assign(document.createElement("form"), { method: "post", action: address });
        document.body.append(form);
        form.submit();
      }, address);
      const reported = await violationsOnceReported(game, (all) => all.length > 0);
      assert.deepEqual(received, [], "the listener heard nothing");
      assert.deepEqual(reported, [`form-action ${address}`]);
    } finally {
      listener.close();
      await game.close();
    }
  });
});
