// Every area of the stand-in registers its routes here.
import type { StandIn } from "../standin.ts";
import { registerHealth } from "./health.ts";
import { registerIdentity } from "./identity.ts";
import { registerUpdates } from "./updates.ts";

export function registerAreas(app: StandIn): void {
  registerHealth(app);
  registerIdentity(app);
  registerUpdates(app);
}
