import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";
import { caller, signedIn } from "./calls.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const call = caller(() => app);

const signIn = (email: string) => signedIn(() => app, email);

describe("get-started checklist", () => {
  it("ticks the step of each reported action, per user, and answers the whole progress", async () => {
    const ann = await signIn("ann@example.com");
    const bob = await signIn("bob@example.com");
    const first = (await (await call("GET", "/v1/onboarding/checklist", undefined, ann)).json()) as { data: { steps: Record<string, boolean> } };
    expect(Object.values(first.data.steps).every((done) => done === false)).toBe(true);

    const res = await call("POST", "/v1/onboarding/checklist/report", { action: "cowriter_edit_applied", editCount: 3 }, ann);
    expect(res.status).toBe(200);
    const answer = (await res.json()) as { data: { steps: Record<string, boolean> } };
    expect(answer.data.steps).toMatchObject({ cowriter: true, cite: false, paraphrase: false });
    await call("POST", "/v1/onboarding/checklist/report", { action: "citation_inserted", documentId: "d1", verified: true }, ann);

    const ofAnn = (await (await call("GET", "/v1/onboarding/checklist", undefined, ann)).json()) as { data: { steps: Record<string, boolean> } };
    expect(ofAnn.data.steps).toMatchObject({ cowriter: true, cite: true });
    const ofBob = (await (await call("GET", "/v1/onboarding/checklist", undefined, bob)).json()) as { data: { steps: Record<string, boolean> } };
    expect(ofBob.data.steps.cowriter).toBe(false);
  });

  it.each([
    [{ action: "nothing_done" }],
    [{ action: "cowriter_edit_applied", editCount: -1 }],
    [{ action: "cowriter_edit_applied", editCount: 1.5 }],
    [{ action: "citation_inserted", verified: "yes" }],
    [["cowriter_edit_applied"]],
  ])("refuses the report %j", async (body) => {
    const token = await signIn("ann@example.com");
    const res = await call("POST", "/v1/onboarding/checklist/report", body, token);
    expect(res.status).toBe(400);
    expect(((await res.json()) as { error: { code: string } }).error.code).toBe("VALIDATION_ERROR");
  });

  it("wants a session", async () => {
    expect((await call("POST", "/v1/onboarding/checklist/report", { action: "humanize_applied" })).status).toBe(401);
  });
});
