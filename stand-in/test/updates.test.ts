import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const feed = () => fetch(`${app.origin}/desktop/linux-x86_64/0.1.0`);
const setFeed = (body: unknown) =>
  fetch(`${app.origin}/__control/updates`, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });

describe("desktop update feed", () => {
  it("answers 204, an offer, a server error or garbage as the controls say", async () => {
    expect((await feed()).status).toBe(204);

    await setFeed({ mode: "offer", version: "0.3.1", notes: "Notes" });
    const offer = await feed();
    expect(offer.status).toBe(200);
    expect(await offer.json()).toMatchObject({ version: "0.3.1", notes: "Notes" });

    await setFeed({ mode: "error" });
    expect((await feed()).status).toBe(500);

    await setFeed({ mode: "garbage" });
    const garbage = await feed();
    expect(garbage.status).toBe(200);
    expect(await garbage.json()).not.toHaveProperty("version");

    const requests = (await (await fetch(`${app.origin}/__control/updates`)).json()) as { requests: unknown[] };
    expect(requests.requests[0]).toEqual({ target: "linux-x86_64", version: "0.1.0" });
  });

  it("refuses an unknown mode", async () => {
    expect((await setFeed({ mode: "sometimes" })).status).toBe(400);
  });
});
