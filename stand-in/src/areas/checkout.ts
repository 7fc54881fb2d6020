// Checkouts and a fake payment provider on its own loopback origin.
//
// The app asks for a checkout session with one of the five checkout calls; a repeated
// `clientRequestKey` within 600 s answers the same session. The session's URL points at
// the fake provider, which answers only under the host name "localhost" on the
// stand-in's port (the app itself is on 127.0.0.1), so the browser treats it as a
// foreign origin, as it would the real one. The provider serves:
//   /session/<cks_id>          the hosted checkout page (it navigates itself when done)
//   /inline/session/<cks_id>   the inline form, which posts `{event_type, data}` events
//                              to its parent and answers the resize protocol; with
//                              `manualRedirect=true` it asks the parent to redirect
//   /checkout-sdk.js           the script the web app embeds the inline form with
// A paying card (4242 4242 4242 4242) and a declining one (4000 0000 0000 0002); Pay
// and Cancel. Paying updates the writer's plan or balances at once; the return record
// answers "pending" first, then the outcome.
import crypto from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Ctx, StandIn } from "../standin.ts";
import { addPurchasedWords, billingState } from "./billing.ts";
import { authenticate, findUserById, type IdentityUser } from "./identity.ts";

const KEY_TTL_MS = 600 * 1000;
const PAYING_CARD = "4242424242424242";
const DECLINING_CARD = "4000000000000002";
const PRICES_USD: Record<string, { monthly: number; annual: number }> = {
  spark: { monthly: 19, annual: 190 },
  pro: { monthly: 34, annual: 340 },
  max: { monthly: 79, annual: 790 },
};
const PLAN_NAMES: Record<string, string> = { spark: "Rurov", pro: "Pro", max: "Max" };
const RESEARCH_PACKS: Record<string, { runs: number; priceUsd: number }> = {
  research_10: { runs: 10, priceUsd: 9 },
  research_25: { runs: 25, priceUsd: 19 },
  research_40: { runs: 40, priceUsd: 29 },
};
const PAGE_PACKS: Record<string, { pages: number; priceUsd: number }> = {
  pages_50: { pages: 50, priceUsd: 9 },
  pages_100: { pages: 100, priceUsd: 15 },
};
/** Tax the fake provider adds once it "knows the address": 20 %. */
const TAX_RATE = 0.2;

type Kind = "subscription" | "word_pack" | "research_pack" | "deadline_pass" | "page_pack";
/** What the return record plays after "pending". */
export type CheckoutOutcome = "completed" | "failed" | "cancelled" | "refunded" | "completed_without_balance";

interface Session {
  id: string;
  userId: string;
  kind: Kind;
  /** Plan (subscription), or the pack or pass id. */
  item: string;
  cycle: "monthly" | "annual" | null;
  title: string;
  amountMinor: number;
  returnToken: string;
  /** null while the form is open. */
  outcome: CheckoutOutcome | null;
  /** Answers of the return GET so far. */
  returnReads: number;
  expired: boolean;
  entitlement: Record<string, unknown> | null;
}

interface CheckoutState {
  sessions: Map<string, Session>;
  byReturnToken: Map<string, string>;
  keys: Map<string, { at: number; answer: Record<string, unknown> }>;
  /** Replaces the outcome of the next payment (tests: refunded, completed without balance). */
  nextOutcome: CheckoutOutcome | null;
  researchBalance: Map<string, number>;
  pageBalance: Map<string, number>;
}

function checkoutState(app: StandIn): CheckoutState {
  return app.store<CheckoutState>("checkout", () => ({
    sessions: new Map(),
    byReturnToken: new Map(),
    keys: new Map(),
    nextOutcome: null,
    researchBalance: new Map(),
    pageBalance: new Map(),
  }));
}

export function providerOrigin(app: StandIn): string {
  return `http://localhost:${app.port}`;
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function text(body: Record<string, unknown>, key: string): string | undefined {
  const v = body[key];
  return typeof v === "string" && v.trim() !== "" ? v.trim() : undefined;
}

/** Both error forms: the web app reads `error` as a string, the overlay `code` and `message`. */
function refuse(ctx: Ctx, status: number, code: string, message: string): void {
  ctx.send(status, { error: code, code, message });
}

function sessionId(): string {
  return `cks_${crypto.randomBytes(16).toString("base64url").slice(0, 21)}`;
}

interface Order {
  kind: Kind;
  item: string;
  cycle: Session["cycle"];
  title: string;
  priceUsd: number;
}

type OrderOf = (body: Record<string, unknown>, app: StandIn) => Order | string;

const planOrder: OrderOf = (body) => {
  const plan = text(body, "plan");
  if (!plan || !(plan in PRICES_USD)) return "plan must be spark, pro or max.";
  const cycle = text(body, "cycle") === "annual" ? "annual" : "monthly";
  const title = `Kestro ${PLAN_NAMES[plan]} (${cycle === "annual" ? "yearly" : "monthly"})`;
  return { kind: "subscription", item: plan, cycle, title, priceUsd: PRICES_USD[plan]![cycle] };
};

const wordPackOrder: OrderOf = (body, app) => {
  const pack = billingState(app).wordPacks.packs.find((p) => p.id === text(body, "packId") && p.available);
  if (!pack) return "packId is not on offer.";
  return { kind: "word_pack", item: pack.id, cycle: null, title: `${pack.words.toLocaleString("en-US")} words`, priceUsd: pack.priceUsd };
};

const researchPackOrder: OrderOf = (body) => {
  const id = text(body, "packId") ?? "";
  const pack = RESEARCH_PACKS[id];
  if (!pack) return "packId is not on offer.";
  return { kind: "research_pack", item: id, cycle: null, title: `${pack.runs} Deep Research runs`, priceUsd: pack.priceUsd };
};

const pagePackOrder: OrderOf = (body) => {
  const id = text(body, "packId") ?? "";
  const pack = PAGE_PACKS[id];
  if (!pack) return "packId is not on offer.";
  return { kind: "page_pack", item: id, cycle: null, title: `${pack.pages} scan pages`, priceUsd: pack.priceUsd };
};

const passOrder: OrderOf = (body, app) => {
  const pass = billingState(app).passes.find((p) => p.id === text(body, "passId") && p.available);
  if (!pass) return "passId is not on offer.";
  return { kind: "deadline_pass", item: pass.id, cycle: null, title: `Deadline Pass (${pass.days} ${pass.days === 1 ? "day" : "days"})`, priceUsd: pass.priceUsd };
};

function registerCheckoutCalls(app: StandIn): void {
  const calls: Array<[string, OrderOf]> = [
    ["/v1/billing/checkout", planOrder],
    ["/v1/billing/word-pack-checkout", wordPackOrder],
    ["/v1/billing/research-packs/checkout", researchPackOrder],
    ["/v1/billing/page-packs/checkout", pagePackOrder],
    ["/v1/billing/deadline-pass/checkout", passOrder],
  ];
  for (const [route, orderOf] of calls) {
    app.route("POST", route, (ctx) => {
      const user = authenticate(ctx);
      if (!user) return;
      const body = record(ctx.body);
      const key = text(body, "clientRequestKey");
      if (!key) return refuse(ctx, 400, "VALIDATION_ERROR", "clientRequestKey is required.");
      const order = orderOf(body, app);
      if (typeof order === "string") return refuse(ctx, 400, "VALIDATION_ERROR", order);
      const state = checkoutState(app);
      const remembered = state.keys.get(`${user.profile.id}:${route}:${key}`);
      if (remembered && Date.now() - remembered.at < KEY_TTL_MS) return ctx.ok(remembered.answer);
      if (order.kind === "subscription" && user.profile.plan === order.item && user.profile.subscription?.status === "active") {
        return refuse(ctx, 409, "ALREADY_ON_PLAN", "You are already on this plan.");
      }
      const session: Session = {
        id: sessionId(),
        userId: user.profile.id,
        kind: order.kind,
        item: order.item,
        cycle: order.cycle,
        title: order.title,
        amountMinor: Math.round(order.priceUsd * 100),
        returnToken: crypto.randomBytes(18).toString("base64url"),
        outcome: null,
        returnReads: 0,
        expired: false,
        entitlement: null,
      };
      state.sessions.set(session.id, session);
      state.byReturnToken.set(session.returnToken, session.id);
      const answer: Record<string, unknown> = { checkoutUrl: `${providerOrigin(app)}/session/${session.id}`, checkoutId: session.id };
      if (order.kind === "subscription") answer.plan = order.item;
      state.keys.set(`${user.profile.id}:${route}:${key}`, { at: Date.now(), answer });
      ctx.ok(answer);
    });
  }

  app.route("GET", "/v1/billing/checkouts/return/:token", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const state = checkoutState(app);
    const session = state.sessions.get(state.byReturnToken.get(ctx.params.token!) ?? "");
    if (!session || session.userId !== user.profile.id) return ctx.fail(404, "NOT_FOUND", "No such checkout.");
    ctx.ok(returnRecord(session));
  });
}

function returnRecord(session: Session): Record<string, unknown> {
  const attempted =
    session.kind === "subscription"
      ? { attemptedPlan: session.item, attemptedInterval: session.cycle === "annual" ? "year" : "month" }
      : { attemptedPlan: null, attemptedInterval: null };
  const base = { kind: session.kind, ...attempted };
  // The provider's webhook lands a moment after the writer comes back: one "pending" first.
  session.returnReads += 1;
  if (session.outcome === null || session.returnReads === 1) {
    return { ...base, status: "pending", providerStatus: session.outcome === null ? "requires_payment_method" : "processing", entitlement: null };
  }
  switch (session.outcome) {
    case "completed":
      return { ...base, status: "completed", providerStatus: "succeeded", entitlement: session.entitlement };
    case "completed_without_balance":
      return { ...base, status: "completed", providerStatus: "succeeded", entitlement: {} };
    case "refunded":
      return { ...base, status: "refunded", providerStatus: "refunded", entitlement: null };
    case "cancelled":
      return { ...base, status: "cancelled", providerStatus: "cancelled", entitlement: null };
    default:
      return { ...base, status: "failed", providerStatus: "failed", entitlement: null };
  }
}

/** What a completed payment gives the writer, applied at once (as the provider's webhook would). */
function grant(app: StandIn, session: Session): Record<string, unknown> {
  const user = findUserById(app, session.userId);
  if (!user) return {};
  const state = checkoutState(app);
  const profile = user.profile;
  switch (session.kind) {
    case "subscription": {
      const months = session.cycle === "annual" ? 12 : 1;
      const renews = new Date();
      renews.setUTCMonth(renews.getUTCMonth() + months);
      profile.plan = session.item as IdentityUser["profile"]["plan"];
      profile.subscription = { status: "active", renewsAt: renews.toISOString(), cancelAtPeriodEnd: false };
      profile.trialEndsAt = null;
      return { plan: profile.plan };
    }
    case "word_pack": {
      const pack = billingState(app).wordPacks.packs.find((p) => p.id === session.item);
      const balance = addPurchasedWords(app, user, pack?.words ?? 0, billingState(app).wordPacks.ttlDays);
      return { wordCreditBalance: balance };
    }
    case "research_pack": {
      const balance = (state.researchBalance.get(user.profile.id) ?? 0) + (RESEARCH_PACKS[session.item]?.runs ?? 0);
      state.researchBalance.set(user.profile.id, balance);
      return { researchPackBalance: balance };
    }
    case "page_pack": {
      const balance = (state.pageBalance.get(user.profile.id) ?? 0) + (PAGE_PACKS[session.item]?.pages ?? 0);
      state.pageBalance.set(user.profile.id, balance);
      return { pagePackBalance: balance };
    }
    case "deadline_pass": {
      const days = billingState(app).passes.find((p) => p.id === session.item)?.days ?? 7;
      const endsAt = new Date(Date.now() + days * 86_400_000).toISOString();
      if (profile.plan === "free") profile.plan = "spark";
      profile.accessSource = "deadline_pass";
      return { plan: profile.plan, passEndsAt: endsAt };
    }
  }
}

const here = path.dirname(fileURLToPath(import.meta.url));
let sdkScript: string | null = null;
function providerSdk(): string {
  sdkScript ??= readFileSync(path.join(here, "provider-sdk.js"), "utf8");
  return sdkScript;
}

function escapeHtml(value: string): string {
  return value.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function providerPage(app: StandIn, session: Session, inline: boolean, manualRedirect: boolean): string {
  const config = JSON.stringify({
    id: session.id,
    inline,
    manualRedirect,
    expired: session.expired,
    done: session.outcome !== null,
    currency: "USD",
    subTotal: session.amountMinor,
    tax: Math.round(session.amountMinor * TAX_RATE),
  }).replace(/</g, "\\u003c");
  const price = `US$${(session.amountMinor / 100).toFixed(2)}`;
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>Test checkout</title>
<style>
  body { margin: 0; font: 15px/1.45 system-ui, sans-serif; background: #fff; color: #1c1917; }
  main { max-width: 460px; margin: 0 auto; padding: 20px; }
  h1 { font-size: 17px; margin: 0 0 4px; }
  .order { border: 1px solid #e7e5e4; border-radius: 10px; padding: 12px 14px; margin: 12px 0 16px; }
  .row { display: flex; justify-content: space-between; margin: 4px 0; }
  label { display: block; font-size: 13px; margin: 10px 0 4px; color: #57534e; }
  input { box-sizing: border-box; width: 100%; padding: 10px 12px; border: 1px solid #d6d3d1; border-radius: 8px; font: inherit; }
  .actions { display: flex; gap: 10px; margin-top: 16px; }
  button { flex: 1; padding: 11px; border-radius: 8px; border: 1px solid #d6d3d1; background: #fff; font: inherit; cursor: pointer; }
  button.pay { background: #0f7c5a; color: #fff; border-color: #0f7c5a; font-weight: 600; }
  .note { font-size: 12px; color: #78716c; margin-top: 12px; }
  .error { color: #b91c1c; min-height: 1.2em; margin-top: 8px; }
</style></head>
<body><main>
  <h1>${escapeHtml(session.title)}</h1>
  <div class="note">Test mode · stand-in payment provider</div>
  <div class="order" aria-label="Order summary">
    <div class="row"><span>Subtotal</span><span>${price}</span></div>
    <div class="row"><span>Tax</span><span id="tax">—</span></div>
    <div class="row"><strong>Total</strong><strong id="total">${price}</strong></div>
  </div>
  <form id="pay-form" autocomplete="off">
    <label for="email">Email</label><input id="email" name="email" value="writer@example.com">
    <label for="card">Card number</label><input id="card" name="card" inputmode="numeric" placeholder="4242 4242 4242 4242">
    <div class="error" id="error" role="alert"></div>
    <div class="actions"><button type="button" id="cancel">Cancel</button><button type="submit" class="pay" id="pay">Pay ${price}</button></div>
  </form>
  <p class="note">Paying card 4242 4242 4242 4242 · declining card 4000 0000 0000 0002</p>
</main>
<script>
(() => {
  const cfg = ${config};
  const RESIZE = "[dodo-iframe-resize]";
  const inFrame = window.parent !== window;
  const post = (event_type, data) => { if (cfg.inline && inFrame) window.parent.postMessage({ event_type, data }, "*"); };
  const height = () => Math.ceil(document.documentElement.scrollHeight);
  const money = (minor) => "US$" + (minor / 100).toFixed(2);
  const breakdown = (tax) => ({ message: { currency: cfg.currency, finalTotalCurrency: cfg.currency, subTotal: cfg.subTotal,
    discount: 0, tax, total: cfg.subTotal + (tax ?? 0), finalTotal: cfg.subTotal + (tax ?? 0) } });
  const go = (url) => {
    if (cfg.inline && cfg.manualRedirect && inFrame) post("checkout.redirect_requested", { message: { redirect_to: url } });
    else window.location.assign(url);
  };
  window.addEventListener("message", (event) => {
    if (event.source !== window.parent || !event.data || event.data.kind !== RESIZE) return;
    if (event.data.type === "parent-ack" || event.data.type === "parent-ping") {
      window.parent.postMessage({ kind: RESIZE, type: "size", height: height() }, "*");
    }
  });
  if (cfg.inline && inFrame) window.parent.postMessage({ kind: RESIZE, type: "child-ready" }, "*");
  if (cfg.expired || cfg.done) {
    document.getElementById("error").textContent = "This checkout link has expired.";
    document.getElementById("pay").disabled = true;
    post("checkout.link_expired", { message: { session_id: cfg.id } });
    return;
  }
  post("checkout.opened", {});
  post("checkout.breakdown", breakdown(null));
  post("checkout.form_ready", {});
  post("checkout.resize", { message: { height: height() } });
  // The address is known a moment later, and with it the tax.
  setTimeout(() => {
    document.getElementById("tax").textContent = money(cfg.tax);
    document.getElementById("total").textContent = money(cfg.subTotal + cfg.tax);
    document.getElementById("pay").textContent = "Pay " + money(cfg.subTotal + cfg.tax);
    post("checkout.breakdown", breakdown(cfg.tax));
  }, 400);
  const call = async (action, body) => {
    const res = await fetch("/__provider/sessions/" + cfg.id + "/" + action, {
      method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body ?? {}) });
    return res.json();
  };
  document.getElementById("pay-form").addEventListener("submit", async (event) => {
    event.preventDefault();
    const card = document.getElementById("card").value.replace(/\\s+/g, "");
    if (!/^\\d{16}$/.test(card)) { document.getElementById("error").textContent = "Enter a 16-digit test card number."; return; }
    post("checkout.pay_button_clicked", {});
    document.getElementById("pay").disabled = true;
    const answer = await call("pay", { card });
    post("checkout.status", { message: { status: answer.status } });
    if (answer.redirect_to) go(answer.redirect_to);
  });
  document.getElementById("cancel").addEventListener("click", async () => {
    const answer = await call("cancel");
    if (answer.redirect_to) go(answer.redirect_to);
  });
})();
</script></body></html>`;
}

function registerProvider(app: StandIn): void {
  // The provider answers on its own origin only.
  const onProvider = (ctx: Ctx): boolean => {
    const host = ctx.req.headers.host ?? "";
    if (host === `localhost:${app.port}`) return true;
    ctx.send(404, { error: { code: "NOT_FOUND", message: "Not the provider's origin" } });
    return false;
  };
  const sessionOf = (ctx: Ctx): Session | null => {
    const session = checkoutState(app).sessions.get(ctx.params.id ?? "");
    if (!session) ctx.res.writeHead(404, { "content-type": "text/plain" }).end("No such checkout session");
    return session ?? null;
  };
  const page = (inline: boolean) => (ctx: Ctx) => {
    if (!onProvider(ctx)) return;
    const session = sessionOf(ctx);
    if (!session) return;
    const manualRedirect = ctx.url.searchParams.get("manualRedirect") === "true";
    ctx.res
      .writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" })
      .end(providerPage(app, session, inline, manualRedirect));
  };
  app.route("GET", "/session/:id", page(false));
  app.route("GET", "/inline/session/:id", page(true));

  app.route("GET", "/checkout-sdk.js", (ctx) => {
    if (!onProvider(ctx)) return;
    ctx.res
      .writeHead(200, {
        "content-type": "text/javascript; charset=utf-8",
        "cache-control": "no-store",
        "access-control-allow-origin": "*",
      })
      .end(providerSdk());
  });

  const finish = (outcome: CheckoutOutcome, session: Session): string => {
    const state = checkoutState(app);
    if (session.outcome === null) {
      if (outcome === "completed" && state.nextOutcome) {
        outcome = state.nextOutcome;
        state.nextOutcome = null;
      }
      session.outcome = outcome;
      if (outcome === "completed" || outcome === "completed_without_balance") session.entitlement = grant(app, session);
    }
    const returnState = outcome === "cancelled" ? "cancel" : "return";
    return `${app.origin}/billing?state=${returnState}&return_token=${encodeURIComponent(session.returnToken)}`;
  };

  app.route("POST", "/__provider/sessions/:id/pay", (ctx) => {
    if (!onProvider(ctx)) return;
    const session = sessionOf(ctx);
    if (!session) return;
    const card = text(record(ctx.body), "card")?.replace(/\s+/g, "") ?? "";
    if (session.expired) return ctx.send(410, { status: "expired" });
    const outcome: CheckoutOutcome = card === PAYING_CARD ? "completed" : card === DECLINING_CARD ? "failed" : "failed";
    const redirect = finish(outcome, session);
    ctx.send(200, { status: outcome === "completed" ? "succeeded" : "failed", redirect_to: redirect });
  });

  app.route("POST", "/__provider/sessions/:id/cancel", (ctx) => {
    if (!onProvider(ctx)) return;
    const session = sessionOf(ctx);
    if (!session) return;
    ctx.send(200, { status: "cancelled", redirect_to: finish("cancelled", session) });
  });
}

function registerControls(app: StandIn): void {
  // Body: {nextOutcome?: "refunded" | "completed_without_balance" | null, expire?: <session id>}.
  app.route("POST", "/__control/checkout", (ctx) => {
    const body = record(ctx.body);
    const state = checkoutState(app);
    if ("nextOutcome" in body) {
      const next = body.nextOutcome;
      if (next !== null && next !== "refunded" && next !== "completed_without_balance" && next !== "failed") {
        return ctx.send(400, { error: "nextOutcome must be refunded, completed_without_balance, failed or null" });
      }
      state.nextOutcome = next;
    }
    if (typeof body.expire === "string") {
      const session = state.sessions.get(body.expire);
      if (!session) return ctx.send(404, { error: "no such session" });
      session.expired = true;
    }
    ctx.send(200, { nextOutcome: state.nextOutcome });
  });
  app.route("GET", "/__control/checkout", (ctx) => {
    ctx.send(200, { sessions: [...checkoutState(app).sessions.values()] });
  });
}

/**
 * The app's content security policy names the real provider's hosts; the page this
 * stand-in serves may also load the fake provider's script and frame its form.
 */
export function allowProviderInCsp(html: string, origin: string): string {
  return html.replace(/(<meta http-equiv="Content-Security-Policy" content=")([^"]*)"/, (_all, head: string, policy: string) => {
    const widened = policy
      .split(";")
      .map((directive) => {
        const name = directive.trim().split(/\s+/)[0];
        return name === "script-src" || name === "frame-src" ? `${directive.trimEnd()} ${origin}` : directive;
      })
      .join(";");
    return `${head}${widened}"`;
  });
}

export function registerCheckout(app: StandIn): void {
  app.addHtmlTransform((html) => allowProviderInCsp(html, providerOrigin(app)));
  registerCheckoutCalls(app);
  registerProvider(app);
  registerControls(app);
}
