// Plans and quotas: the quota overview with each plan's allowances, the purchased-word
// ledger, the word packs and deadline passes on offer, offer-view reports and the
// free-week trial answer. Test controls set usage, credits, limits and the offers.
// The overlay reads the same "/v1/quota" answer: top-level `plan`, `resetAt`,
// `meteringSuspended` and per feature an integer `used`, `limit` and `unit`.
import crypto from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { isValidTrialAnswer } from "../../../web/src/billing/trialOffer.ts";
import { documentCount } from "./documents.ts";
import { DEMO_USER_ID, authenticate, findUserByEmail, type IdentityUser, type Profile } from "./identity.ts";

type Plan = Profile["plan"];
type Period = "day" | "month";

interface Allowance {
  unit: string;
  /** One limit per plan in ladder order; null is unlimited, 0 not in the plan. */
  limits: [number | null, number | null, number | null, number | null];
  /** Per plan; "month" when absent. */
  periods?: [Period, Period, Period, Period];
}

const PLAN_INDEX: Record<Plan, number> = { free: 0, spark: 1, pro: 2, max: 3 };
const FREE_DAILY: [Period, Period, Period, Period] = ["day", "month", "month", "month"];

// The comparison table's cells as limits. "documents" is counted from the stored documents.
const ALLOWANCES: Record<string, Allowance> = {
  translate: { unit: "words", limits: [3000, 50_000, 100_000, 500_000] },
  rewrite: { unit: "words", limits: [500, 50_000, 150_000, 600_000], periods: FREE_DAILY },
  grammar: { unit: "words", limits: [5000, 100_000, 300_000, 1_000_000] },
  synonyms: { unit: "lookups", limits: [30, null, null, null], periods: FREE_DAILY },
  cowriter: { unit: "messages", limits: [10, 1000, 2000, 10_000], periods: FREE_DAILY },
  "draft.generate": { unit: "jobs_per_month", limits: [0, 5, 20, 100] },
  "review.peer": { unit: "times", limits: [0, 5, 20, 100] },
  "research.ask": { unit: "queries", limits: [20, 300, 1000, null] },
  "research.web": { unit: "queries", limits: [0, 100, 500, 2000] },
  "research.deep": { unit: "times", limits: [0, 3, 10, 50] },
  "research.ingest": { unit: "pages", limits: [200, 3000, 10_000, 50_000] },
  "plagiarism.preview": { unit: "scans", limits: [3, null, null, null] },
  "plagiarism.scan": { unit: "pages", limits: [0, 100, 300, 1000] },
  aidetect: { unit: "words", limits: [2000, 50_000, 100_000, 300_000] },
  citation: { unit: "lookups", limits: [null, null, null, null] },
  certificate: { unit: "certificates", limits: [1, 10, 50, null] },
  documents: { unit: "documents", limits: [50, null, null, null] },
};
/** Purchased words top up these features. */
const WORD_FEATURES = ["translate", "rewrite", "grammar", "aidetect"];
const TRIAL_DAYS = 7;
const TAG = /^[a-z0-9_.:-]{1,64}$/i;

interface Lot {
  id: string;
  words: number;
  purchasedWords: number;
  source: string;
  expiresAt: string | null;
}

interface Account {
  usage: Record<string, number>;
  /** Limits that replace the plan's for this user (tests). */
  limits: Record<string, number | null>;
  lots: Lot[];
  meteringSuspended: boolean;
}

interface WordPack {
  id: string;
  words: number;
  priceUsd: number;
  available: boolean;
}

interface BillingState {
  accounts: Map<string, Account>;
  offerViews: Array<{ userId: string; surface: string; context?: string; feature?: string; at: string }>;
  trialAnswers: Array<{ userId: string; answer: string; trigger: string; at: string }>;
  wordPacks: { enabled: boolean; ttlDays: number; packs: WordPack[] };
  passes: Array<{ id: string; days: number; priceUsd: number; available: boolean }>;
}

function initialState(): BillingState {
  const accounts = new Map<string, Account>();
  // The demo writer on the free plan: grammar used up, translation at 85 %.
  accounts.set(DEMO_USER_ID, {
    usage: { grammar: 5000, translate: 2550, rewrite: 120, cowriter: 3, "research.ask": 4, aidetect: 300, "research.ingest": 40 },
    limits: {},
    lots: [],
    meteringSuspended: false,
  });
  return {
    accounts,
    offerViews: [],
    trialAnswers: [],
    wordPacks: {
      enabled: true,
      ttlDays: 90,
      packs: [
        { id: "words_10k", words: 10_000, priceUsd: 5, available: true },
        { id: "words_25k", words: 25_000, priceUsd: 10, available: true },
        { id: "words_40k", words: 40_000, priceUsd: 15, available: true },
      ],
    },
    passes: [
      { id: "pass_1d", days: 1, priceUsd: 4.99, available: true },
      { id: "pass_7d", days: 7, priceUsd: 12, available: true },
    ],
  };
}

function record(value: unknown): Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function nextUtcMidnight(now: Date): string {
  return new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate() + 1)).toISOString();
}

function nextMonthStart(now: Date): string {
  return new Date(Date.UTC(now.getUTCFullYear(), now.getUTCMonth() + 1, 1)).toISOString();
}

export function billingState(app: StandIn): BillingState {
  return app.store<BillingState>("billing", initialState);
}

function accountOf(app: StandIn, userId: string): Account {
  const accounts = billingState(app).accounts;
  let account = accounts.get(userId);
  if (!account) {
    account = { usage: {}, limits: {}, lots: [], meteringSuspended: false };
    accounts.set(userId, account);
  }
  return account;
}

/**
 * Spends `amount` of a metered feature: false, and nothing spent, when the plan's limit
 * plus purchased words would be exceeded.
 */
export function spendQuota(app: StandIn, profile: Profile, feature: string, amount: number): boolean {
  const account = accountOf(app, profile.id);
  const allowance = ALLOWANCES[feature];
  if (account.meteringSuspended || !allowance) return true;
  const limit = feature in account.limits ? account.limits[feature]! : allowance.limits[PLAN_INDEX[profile.plan] ?? 0]!;
  const used = account.usage[feature] ?? 0;
  const credits = WORD_FEATURES.includes(feature) ? creditBalance(account) : 0;
  if (limit !== null && used + amount > limit + credits) return false;
  account.usage[feature] = used + amount;
  return true;
}

function creditBalance(account: Account): number {
  return account.lots.reduce((sum, lot) => sum + lot.words, 0);
}

/** The quota overview of one user as the server answers it. */
export function quotaOverview(app: StandIn, user: IdentityUser) {
  const profile = user.profile;
  const account = accountOf(app, profile.id);
  const plan = PLAN_INDEX[profile.plan] ?? 0;
  const now = new Date();
  const balance = creditBalance(account);
  const features: Record<string, Record<string, unknown>> = {};
  for (const [id, allowance] of Object.entries(ALLOWANCES)) {
    const period = allowance.periods?.[plan] ?? "month";
    const limit = id in account.limits ? account.limits[id]! : allowance.limits[plan]!;
    const used = id === "documents" ? documentCount(app, profile.id) : Math.round(account.usage[id] ?? 0);
    const usage: Record<string, unknown> = { used, limit, unit: allowance.unit, period };
    if (period === "day") usage.resetAt = nextUtcMidnight(now);
    if (WORD_FEATURES.includes(id) && balance > 0) usage.creditWords = balance;
    features[id] = usage;
  }
  return {
    plan: profile.plan,
    resetAt: nextMonthStart(now),
    meteringSuspended: account.meteringSuspended,
    wordCreditBalance: balance,
    wordCreditLots: account.lots,
    features,
  };
}

function trialAvailable(app: StandIn, profile: Profile): boolean {
  return (
    profile.plan === "free" &&
    !profile.subscription?.status &&
    !profile.trialEndsAt &&
    profile.accessSource !== "deadline_pass" &&
    !billingState(app).trialAnswers.some((a) => a.userId === profile.id)
  );
}

function tagOf(value: unknown): string | undefined {
  return typeof value === "string" && TAG.test(value) ? value : undefined;
}

function registerApi(app: StandIn): void {
  app.route("GET", "/v1/quota", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(quotaOverview(app, user));
  });

  app.route("GET", "/v1/billing/word-packs", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const offer = billingState(app).wordPacks;
    const account = accountOf(app, user.profile.id);
    ctx.ok({ ...offer, balanceWords: creditBalance(account), lots: account.lots });
  });

  app.route("GET", "/v1/billing/deadline-pass", (ctx) => {
    if (authenticate(ctx)) ctx.ok({ passes: billingState(app).passes });
  });

  app.route("POST", "/v1/analytics/offer-view", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = record(ctx.body);
    const surface = typeof body.surface === "string" ? body.surface.trim() : "";
    if (!surface || surface.length > 64) return ctx.fail(400, "VALIDATION_ERROR", "surface is required.");
    const view: BillingState["offerViews"][number] = { userId: user.profile.id, surface, at: new Date().toISOString() };
    const context = tagOf(body.context);
    const feature = tagOf(body.feature);
    if (context) view.context = context;
    if (feature) view.feature = feature;
    billingState(app).offerViews.push(view);
    ctx.ok({ recorded: true });
  });

  app.route("GET", "/v1/billing/trial/answer", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok({ available: trialAvailable(app, user.profile), days: TRIAL_DAYS });
  });

  app.route("POST", "/v1/billing/trial/answer", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = record(ctx.body);
    const answer = typeof body.answer === "string" ? body.answer.trim() : "";
    const trigger = body.trigger;
    if (!isValidTrialAnswer(answer)) {
      return ctx.fail(400, "VALIDATION_ERROR", "Write a real answer: 10 to 500 characters with at least 3 different letters.");
    }
    if (trigger !== "limit" && trigger !== "return") return ctx.fail(400, "VALIDATION_ERROR", "trigger must be limit or return.");
    if (!trialAvailable(app, user.profile)) return ctx.fail(409, "TRIAL_UNAVAILABLE", "This offer is no longer available on this account.");
    const endsAt = new Date(Date.now() + TRIAL_DAYS * 86_400_000).toISOString();
    billingState(app).trialAnswers.push({ userId: user.profile.id, answer, trigger, at: new Date().toISOString() });
    Object.assign(user.profile, { plan: "spark", trialEndsAt: endsAt });
    ctx.ok({ plan: "spark", trialEndsAt: endsAt });
  });
}

function isLimit(value: unknown): value is number | null {
  return value === null || (typeof value === "number" && Number.isFinite(value) && value >= 0);
}

function registerControls(app: StandIn): void {
  // Body: {email, usage?: {feature: used}, limits?: {feature: limit|null}, credits?: {balance, expiresAt?},
  // meteringSuspended?, wordPacks?: {enabled?, packs?}, passes?}. Usage and limits merge.
  app.route("POST", "/__control/billing", (ctx: Ctx) => {
    const body = record(ctx.body);
    const state = billingState(app);
    if (body.wordPacks !== undefined) {
      const packs = record(body.wordPacks);
      if (typeof packs.enabled === "boolean") state.wordPacks.enabled = packs.enabled;
      if (Array.isArray(packs.packs)) state.wordPacks.packs = packs.packs as WordPack[];
    }
    if (Array.isArray(body.passes)) state.passes = body.passes as BillingState["passes"];
    if (body.email === undefined) return ctx.send(200, { wordPacks: state.wordPacks, passes: state.passes });

    const user = typeof body.email === "string" ? findUserByEmail(app, body.email) : null;
    if (!user) return ctx.send(404, { error: "no such user" });
    const account = accountOf(app, user.profile.id);
    for (const [id, used] of Object.entries(record(body.usage))) {
      if (typeof used !== "number" || !Number.isFinite(used) || used < 0) return ctx.send(400, { error: `usage of ${id} must be a number >= 0` });
      account.usage[id] = used;
    }
    for (const [id, limit] of Object.entries(record(body.limits))) {
      if (!isLimit(limit)) return ctx.send(400, { error: `limit of ${id} must be null or a number >= 0` });
      account.limits[id] = limit;
    }
    if (typeof body.meteringSuspended === "boolean") account.meteringSuspended = body.meteringSuspended;
    if (body.credits !== undefined) {
      const credits = record(body.credits);
      const balance = credits.balance;
      if (typeof balance !== "number" || !Number.isFinite(balance) || balance < 0) return ctx.send(400, { error: "credits.balance must be a number >= 0" });
      account.lots =
        balance === 0
          ? []
          : [
              {
                id: `lot_${crypto.randomBytes(4).toString("hex")}`,
                words: balance,
                purchasedWords: typeof credits.purchasedWords === "number" ? credits.purchasedWords : balance,
                source: "purchase",
                expiresAt: typeof credits.expiresAt === "string" ? credits.expiresAt : new Date(Date.now() + 90 * 86_400_000).toISOString(),
              },
            ];
      user.profile.wordCreditsBalance = balance;
    }
    ctx.send(200, { quota: quotaOverview(app, user) });
  });

  app.route("GET", "/__control/billing", (ctx) => {
    const state = billingState(app);
    ctx.send(200, { offerViews: state.offerViews, trialAnswers: state.trialAnswers });
  });
}

export function registerBilling(app: StandIn): void {
  registerApi(app);
  registerControls(app);
}

/** A paid word pack: a lot of purchased words that expires after `ttlDays`. Answers the new balance. */
export function addPurchasedWords(app: StandIn, user: IdentityUser, words: number, ttlDays: number): number {
  const account = accountOf(app, user.profile.id);
  account.lots.push({
    id: `lot_${crypto.randomBytes(4).toString("hex")}`,
    words,
    purchasedWords: words,
    source: "purchase",
    expiresAt: new Date(Date.now() + ttlDays * 86_400_000).toISOString(),
  });
  const balance = creditBalance(account);
  user.profile.wordCreditsBalance = balance;
  return balance;
}
