import type { StandIn } from "../standin.ts";

export function registerHealth(app: StandIn): void {
  app.route("GET", "/v1/health", (ctx) => ctx.ok({ status: "ok" }));
}
