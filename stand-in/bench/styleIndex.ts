// How long listing the citation styles keeps the stand-in from answering anything else:
// builds the style index while a 1 ms heartbeat runs, and reports the build time, the
// longest gap between heartbeats (the event loop held) and how late a small answer goes
// out when it is asked for in the middle of the build.
// usage: npm run -w stand-in bench:styles
import http from "node:http";
import { allStyles } from "../src/areas/cslFormatter.ts";

const server = http.createServer((_req, res) => res.end("ok"));
await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
const port = (server.address() as { port: number }).port;

let longestGap = 0;
let last = performance.now();
const heartbeat = setInterval(() => {
  const now = performance.now();
  longestGap = Math.max(longestGap, now - last);
  last = now;
}, 1);

const askedAt = performance.now();
const answered = new Promise<number>((resolve) => {
  // Asked just after the build starts, as a profile call would be.
  setTimeout(() => http.get(`http://127.0.0.1:${port}/`, (res) => res.resume().on("end", () => resolve(performance.now() - askedAt))), 0);
});
const started = performance.now();
const styles = await allStyles();
const built = performance.now() - started;
const answerMs = await answered;
clearInterval(heartbeat);
server.close();

console.log(`styles indexed: ${styles.length}`);
console.log(`index built in: ${built.toFixed(0)} ms`);
console.log(`longest event-loop block: ${longestGap.toFixed(1)} ms`);
console.log(`another call answered after: ${answerMs.toFixed(1)} ms`);
