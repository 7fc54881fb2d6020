// Runs the stand-in on loopback: `tsx src/main.ts [--port 8787] [--dist ../web/dist]`.
import path from "node:path";
import { parseArgs } from "node:util";
import { fileURLToPath } from "node:url";
import { startStandIn } from "./server.ts";

const here = path.dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    port: { type: "string", default: process.env.KESTRO_STANDIN_PORT ?? "8787" },
    dist: { type: "string", default: path.resolve(here, "../../web/dist") },
  },
});

const app = await startStandIn({ port: Number(values.port), dist: path.resolve(values.dist!) });
console.log(`stand-in listening on ${app.origin} (web build: ${values.dist})`);
const stop = () => void app.close().then(() => process.exit(0));
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
