import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandIn, type StandIn } from "../src/server.ts";

let app: StandIn;
beforeAll(async () => {
  app = await startStandIn();
});
afterAll(() => app.close());
beforeEach(() => app.reset());

const json = { "content-type": "application/json" };
const post = (url: string, body: unknown, token?: string) =>
  fetch(url.startsWith("http") ? url : app.origin + url, {
    method: "POST",
    headers: { ...json, ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
const data = async <T>(res: Response) => ((await res.json()) as { data: T }).data;

async function signIn(email = `w-${Math.random().toString(36).slice(2)}@kestro.test`): Promise<string> {
  await post("/__control/identity/users", { email, password: "pw-123456" });
  return (await data<{ tokens: { accessToken: string } }>(await post("/v1/auth/login", { email, password: "pw-123456" }))).tokens.accessToken;
}

const provider = () => `http://localhost:${app.port}`;

async function startPlanCheckout(token: string, key: string = crypto.randomUUID()) {
  const res = await post("/v1/billing/checkout", { plan: "pro", cycle: "monthly", clientRequestKey: key, locale: "en" }, token);
  expect(res.status).toBe(200);
  const answer = await data<{ checkoutUrl: string; checkoutId: string }>(res);
  return answer;
}

async function settle(checkoutId: string, action: "pay" | "cancel", card?: string) {
  const res = await post(`${provider()}/__provider/sessions/${checkoutId}/${action}`, { card });
  return (await res.json()) as { redirect_to: string };
}

async function returnReads(redirect: string, token: string, times: number): Promise<Array<Record<string, unknown>>> {
  const returnToken = new URL(redirect).searchParams.get("return_token")!;
  const reads = [];
  for (let i = 0; i < times; i++) {
    const res = await fetch(`${app.origin}/v1/billing/checkouts/return/${encodeURIComponent(returnToken)}`, {
      headers: { authorization: `Bearer ${token}` },
    });
    reads.push(await data<Record<string, unknown>>(res));
  }
  return reads;
}

describe("checkout sessions", () => {
  it("answers one session per request key and call, on the provider's own origin", async () => {
    const token = await signIn();
    const a = await startPlanCheckout(token, "key-1");
    const b = await startPlanCheckout(token, "key-1");
    const c = await startPlanCheckout(token, "key-2");
    expect(b.checkoutId).toBe(a.checkoutId);
    expect(c.checkoutId).not.toBe(a.checkoutId);
    expect(a.checkoutUrl).toMatch(new RegExp(`^${provider()}/session/cks_[A-Za-z0-9_-]{21}$`));
    // The same key on another purchase call is another purchase.
    const pack = await post("/v1/billing/word-pack-checkout", { packId: "words_10k", clientRequestKey: "key-1", locale: "en" }, token);
    expect((await data<{ checkoutId: string }>(pack)).checkoutId).not.toBe(a.checkoutId);

    const onProvider = await fetch(a.checkoutUrl.replace("/session/", "/inline/session/") + "?manualRedirect=true");
    expect(onProvider.status).toBe(200);
    expect(await onProvider.text()).toContain('"manualRedirect":true');
    const onApp = await fetch(`${app.origin}/inline/session/${a.checkoutId}`);
    expect(onApp.status).toBe(404);
    const sdk = await fetch(`${provider()}/checkout-sdk.js`);
    expect(await sdk.text()).toContain("window.DodoPayments");
  });

  it("refuses a body without a request key or with an unknown plan", async () => {
    const token = await signIn();
    for (const body of [{ plan: "pro" }, { plan: "gold", clientRequestKey: "k" }]) {
      const res = await post("/v1/billing/checkout", body, token);
      expect(res.status).toBe(400);
      expect(((await res.json()) as { error: string }).error).toBe("VALIDATION_ERROR");
    }
  });
});

describe("checkout return", () => {
  it("plays pending, then completed with the new plan, which the profile already has", async () => {
    const token = await signIn();
    const { checkoutId } = await startPlanCheckout(token);
    const { redirect_to } = await settle(checkoutId, "pay", "4242 4242 4242 4242");
    expect(redirect_to).toContain(`${app.origin}/billing?state=return&return_token=`);
    const [first, second] = await returnReads(redirect_to, token, 2);
    expect(first).toMatchObject({ status: "pending", kind: "subscription" });
    expect(second).toMatchObject({ status: "completed", entitlement: { plan: "pro" }, attemptedPlan: "pro", attemptedInterval: "month" });
    const me = await data<{ plan: string; subscription: { status: string } }>(
      await fetch(`${app.origin}/v1/auth/me`, { headers: { authorization: `Bearer ${token}` } }),
    );
    expect(me).toMatchObject({ plan: "pro", subscription: { status: "active" } });
  });

  it.each([
    ["declining card", "pay", "4000000000000002", null, "failed", "return"],
    ["cancel", "cancel", undefined, null, "cancelled", "cancel"],
    ["refund", "pay", "4242424242424242", "refunded", "refunded", "return"],
    ["completed without balance", "pay", "4242424242424242", "completed_without_balance", "completed", "return"],
  ] as const)("%s", async (_name, action, card, nextOutcome, status, returnState) => {
    const token = await signIn();
    if (nextOutcome) await post("/__control/checkout", { nextOutcome });
    const { checkoutId } = await startPlanCheckout(token);
    const { redirect_to } = await settle(checkoutId, action, card);
    expect(new URL(redirect_to).searchParams.get("state")).toBe(returnState);
    const reads = await returnReads(redirect_to, token, 2);
    expect(reads[1]).toMatchObject({ status });
    if (nextOutcome === "completed_without_balance") expect(reads[1]!.entitlement).toEqual({});
  });

  it("adds a paid word pack to the balance the quota reports", async () => {
    const token = await signIn();
    const res = await post("/v1/billing/word-pack-checkout", { packId: "words_25k", clientRequestKey: "k", locale: "en" }, token);
    const { checkoutId } = await data<{ checkoutId: string }>(res);
    const { redirect_to } = await settle(checkoutId, "pay", "4242424242424242");
    const reads = await returnReads(redirect_to, token, 2);
    expect(reads[1]).toMatchObject({ status: "completed", kind: "word_pack", entitlement: { wordCreditBalance: 25_000 } });
    const quota = await data<{ wordCreditBalance: number }>(
      await fetch(`${app.origin}/v1/quota`, { headers: { authorization: `Bearer ${token}` } }),
    );
    expect(quota.wordCreditBalance).toBe(25_000);
  });

  it("does not show one writer's return to another", async () => {
    const token = await signIn();
    const other = await signIn();
    const { checkoutId } = await startPlanCheckout(token);
    const { redirect_to } = await settle(checkoutId, "pay", "4242424242424242");
    const returnToken = new URL(redirect_to).searchParams.get("return_token")!;
    const res = await fetch(`${app.origin}/v1/billing/checkouts/return/${returnToken}`, { headers: { authorization: `Bearer ${other}` } });
    expect(res.status).toBe(404);
  });
});

describe("the served entry document", () => {
  it("lets the page load the fake provider's script and frame, and nothing else changes", async () => {
    const { allowProviderInCsp } = await import("../src/areas/checkout.ts");
    const html = `<meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'self' https://a.example; frame-src 'self'; connect-src 'self'" />`;
    expect(allowProviderInCsp(html, "http://localhost:1234")).toBe(
      `<meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'self' https://a.example http://localhost:1234; frame-src 'self' http://localhost:1234; connect-src 'self'" />`,
    );
  });
});
