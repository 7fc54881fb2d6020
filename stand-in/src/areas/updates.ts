// The desktop update feed: GET /desktop/:target/:version answers what the test
// controls say. 204 (no newer version) unless told otherwise.
import type { StandIn } from "../standin.ts";

type FeedMode = "none" | "offer" | "error" | "garbage";

interface FeedState {
  mode: FeedMode;
  version: string;
  notes: string | null;
  requests: Array<{ target: string; version: string }>;
}

const initialState = (): FeedState => ({ mode: "none", version: "0.2.0", notes: "Faster start-up.", requests: [] });

export function registerUpdates(app: StandIn): void {
  const state = () => app.store("updates", initialState);

  app.route("GET", "/desktop/:target/:version", (ctx) => {
    const s = state();
    s.requests.push({ target: ctx.params.target ?? "", version: ctx.params.version ?? "" });
    switch (s.mode) {
      case "none":
        ctx.send(204, undefined);
        return;
      case "offer":
        ctx.send(200, {
          version: s.version,
          notes: s.notes ?? undefined,
          pub_date: "2026-12-01T00:00:00Z",
          url: `${app.origin}/desktop/download/${ctx.params.target}/${s.version}`,
          signature: "",
        });
        return;
      case "error":
        ctx.send(500, { error: "feed unavailable" });
        return;
      case "garbage":
        ctx.send(200, "<html>not a feed</html>", { "content-type": "text/html" });
        return;
    }
  });

  // {mode: "none" | "offer" | "error" | "garbage", version?, notes?}
  app.route("POST", "/__control/updates", (ctx) => {
    const body = (ctx.body ?? {}) as Partial<{ mode: FeedMode; version: string; notes: string | null }>;
    const s = state();
    if (body.mode && !["none", "offer", "error", "garbage"].includes(body.mode)) {
      ctx.send(400, { error: "mode must be none, offer, error or garbage" });
      return;
    }
    if (body.mode) s.mode = body.mode;
    if (typeof body.version === "string") s.version = body.version;
    if (body.notes !== undefined) s.notes = body.notes;
    ctx.send(200, { mode: s.mode, version: s.version, notes: s.notes });
  });
  app.route("GET", "/__control/updates", (ctx) => ctx.send(200, { requests: state().requests }));
}
