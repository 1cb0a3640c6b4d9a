// A loopback HTTP and WebSocket listener that notes every request it hears,
// for tests of what the page can reach.
import { createServer } from "node:http";

/** Resolves to { listener, received, address } once it listens; close() the listener after. */
export async function startListener() {
  const received = [];
  const listener = createServer((request, response) => {
    received.push(`${request.method} ${request.url}`);
    response.end("reached");
  });
  listener.on("upgrade", (request, socket) => {
    received.push(`upgrade ${request.url}`);
    socket.destroy();
  });
  await new Promise((resolve) => listener.listen(0, "127.0.0.1", resolve));
  return { listener, received, address: `http://127.0.0.1:${listener.address().port}/outside` };
}
