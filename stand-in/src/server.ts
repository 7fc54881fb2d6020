// Builds a stand-in with every area registered. Tests call `startStandIn` with port 0;
// the command line (main.ts) runs one on a fixed port for local use.
import { StandIn, type StandInOptions } from "./standin.ts";
import { registerAreas } from "./areas/index.ts";

export async function startStandIn(options: StandInOptions = {}): Promise<StandIn> {
  const app = new StandIn(options);
  registerAreas(app);
  await app.listen();
  return app;
}

export { StandIn };
