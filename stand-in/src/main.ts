// Runs the stand-in on loopback:
//   tsx src/main.ts [--port 8787] [--dist ../web/dist] [--state FILE] [--exit-with PID]
// --state keeps the stand-in's documents and accounts in FILE across restarts (local
// runs); without it everything lives in memory, as the tests want. --exit-with ends the
// stand-in when that process is gone, so a test killed before its clean-up leaves no
// server behind.
import path from "node:path";
import { parseArgs } from "node:util";
import { fileURLToPath } from "node:url";
import { startStandIn } from "./server.ts";

const here = path.dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    port: { type: "string", default: process.env.KESTRO_STANDIN_PORT ?? "8787" },
    dist: { type: "string", default: path.resolve(here, "../../web/dist") },
    state: { type: "string" },
    "exit-with": { type: "string" },
  },
});

const port = Number(values.port);
let app;
try {
  app = await startStandIn({
    port,
    dist: path.resolve(values.dist!),
    stateFile: values.state ? path.resolve(values.state) : undefined,
  });
} catch (err) {
  const code = (err as NodeJS.ErrnoException).code;
  if (code === "EADDRINUSE") console.error(`stand-in: port ${port} on 127.0.0.1 is already in use`);
  else console.error(`stand-in: could not start: ${err instanceof Error ? err.message : String(err)}`);
  process.exit(3);
}
const kept = values.state ? `, state kept in ${path.resolve(values.state)}` : "";
console.log(`stand-in listening on ${app.origin} (web build: ${values.dist}${kept})`);
const stop = () => void app.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
process.on("SIGHUP", stop);

const owner = Number(values["exit-with"]);
if (Number.isInteger(owner) && owner > 0) {
  const watch = setInterval(() => {
    try {
      process.kill(owner, 0);
    } catch (err) {
      if ((err as NodeJS.ErrnoException).code !== "ESRCH") return;
      clearInterval(watch);
      console.log(`stand-in: process ${owner} is gone; stopping`);
      stop();
    }
  }, 500);
  watch.unref();
}
