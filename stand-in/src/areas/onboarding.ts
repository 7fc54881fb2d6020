// Onboarding as the server keeps it: one record per user (the steps answered, the
// reasons given for skipping, what was captured), the product configuration that
// decides which wizard steps exist (set by a test control), completion (which makes
// the landing document when asked), the reporting calls, and the "set up my editor"
// offer (off unless a control turns it on).
import type { Ctx, StandIn } from "../standin.ts";
import { addDocument, WELCOME_DOCUMENT } from "./documents.ts";
import { authenticate, type IdentityUser } from "./identity.ts";

const PERSONAS = ["student", "academic", "teacher", "professional", "creator", "founder", "personal"];
const LANDINGS = ["blank", "cowriter", "research", "draft"];
const STEP_FIELDS: Record<number, string> = {
  1: "step1IdentityAt",
  2: "step2AboutYouAt",
  3: "step3GoalAt",
  4: "step4ProficiencyAt",
  5: "step5At",
  6: "step6At",
};
const OCCUPATIONS = ["student", "academic", "teacher", "professional", "creator", "founder", "other"];
const PROFICIENCY = ["beginner", "intermediate", "advanced"];
const LANGUAGE = /^(?:[a-z]{2,3}|other)$/;

interface ProductConfig {
  languageStep: boolean;
  personas: string[];
  landing: string;
  authorshipDefaultOn: boolean;
}

interface OnboardingRecord {
  steps: Record<string, string | null>;
  skipReasons: string[];
  capturedData: Record<string, unknown>;
  welcomeDocumentId: string | null;
  landingDocumentId: string | null;
  persona: string | null;
}

interface SetupRecord {
  submittedAt: string | null;
  writingNow: string | null;
  deadlineOn: string | null;
  compGrantedAt: string | null;
}

interface OnboardingState {
  productConfig: ProductConfig;
  records: Map<string, OnboardingRecord>;
  setup: { offerAvailable: boolean; compMonths: number; answers: Map<string, SetupRecord> };
  /** The reporting calls, newest last, for tests. */
  reports: Array<{ userId: string; kind: string; body: unknown }>;
}

function initialState(): OnboardingState {
  return {
    productConfig: { languageStep: true, personas: [...PERSONAS], landing: "blank", authorshipDefaultOn: false },
    records: new Map(),
    setup: { offerAvailable: false, compMonths: 3, answers: new Map() },
    reports: [],
  };
}

function state(app: StandIn): OnboardingState {
  return app.store("onboarding", initialState, { keep: true });
}

function recordOf(app: StandIn, userId: string): OnboardingRecord {
  const records = state(app).records;
  let record = records.get(userId);
  if (!record) {
    record = { steps: {}, skipReasons: [], capturedData: {}, welcomeDocumentId: null, landingDocumentId: null, persona: null };
    records.set(userId, record);
  }
  return record;
}

function view(app: StandIn, record: OnboardingRecord, user: IdentityUser) {
  return { ...record, welcomeDocumentId: record.welcomeDocumentId ?? user.profile.welcomeDocumentId ?? null, productConfig: state(app).productConfig };
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function bodyOf(ctx: Ctx): Record<string, unknown> | null {
  if (ctx.rawBody.trim() === "") return {};
  if (!isRecord(ctx.body)) {
    ctx.fail(400, "VALIDATION_ERROR", "The body must be a JSON object");
    return null;
  }
  return ctx.body;
}

/** Checks the answers a step may carry; answers the message of the first bad one. */
function invalidAnswer(body: Record<string, unknown>): string | null {
  for (const field of ["nativeLanguage", "targetLanguage"]) {
    const value = body[field];
    if (value !== undefined && (typeof value !== "string" || !LANGUAGE.test(value.trim().toLowerCase()))) return `${field} is not a language code`;
  }
  if (body.occupation !== undefined && !OCCUPATIONS.includes(String(body.occupation))) return "occupation is not one of the choices";
  if (body.proficiencyLevel !== undefined && !PROFICIENCY.includes(String(body.proficiencyLevel))) return "proficiencyLevel is not one of the levels";
  if (body.skipped !== undefined && typeof body.skipped !== "boolean") return "skipped must be a boolean";
  if (body.skipReason !== undefined && (typeof body.skipReason !== "string" || body.skipReason.length > 64)) return "skipReason must be a short text";
  return null;
}

function applyAnswers(user: IdentityUser, record: OnboardingRecord, body: Record<string, unknown>): void {
  const profile = user.profile;
  if (typeof body.nativeLanguage === "string") profile.nativeLanguage = body.nativeLanguage.trim().toLowerCase();
  if (typeof body.targetLanguage === "string") profile.targetLanguage = body.targetLanguage.trim().toLowerCase();
  if (typeof body.occupation === "string") {
    profile.occupation = body.occupation;
    record.capturedData.occupation = body.occupation;
    record.persona = body.occupation === "other" ? "personal" : body.occupation;
  }
  if (typeof body.proficiencyLevel === "string") record.capturedData.proficiencyLevel = body.proficiencyLevel;
}

export function registerOnboarding(app: StandIn): void {
  const now = () => new Date().toISOString();

  app.route("GET", "/v1/onboarding", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(view(app, recordOf(app, user.profile.id), user));
  });

  app.route("PATCH", "/v1/onboarding/step/:n", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const n = Number(ctx.params.n);
    const field = STEP_FIELDS[n];
    if (!field) return ctx.fail(404, "NOT_FOUND", "No such onboarding step");
    const body = bodyOf(ctx);
    if (!body) return;
    const problem = invalidAnswer(body);
    if (problem) return ctx.fail(400, "VALIDATION_ERROR", problem);
    const record = recordOf(app, user.profile.id);
    if (body.skipped === true) record.skipReasons.push(typeof body.skipReason === "string" ? body.skipReason : `step_${n}_skip`);
    applyAnswers(user, record, body);
    record.steps[field] = now();
    ctx.ok(view(app, record, user));
  });

  app.route("POST", "/v1/onboarding/complete", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = bodyOf(ctx);
    if (!body) return;
    const record = recordOf(app, user.profile.id);
    if (body.landingDocument === true && !record.landingDocumentId) {
      const document = addDocument(app, user.profile.id, {
        title: "Untitled document",
        authorshipEnabled: user.profile.authorshipProtectionEnabled,
      });
      record.landingDocumentId = document.id;
    }
    user.profile.onboardingCompleted = true;
    ctx.ok(view(app, record, user));
  });

  const report = (kind: string) => (ctx: Ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    state(app).reports.push({ userId: user.profile.id, kind, body: ctx.body ?? null });
    ctx.ok({});
  };
  app.route("POST", "/v1/onboarding/wizard-shown", report("wizard-shown"));
  app.route("POST", "/v1/onboarding/gate-deferred", report("gate-deferred"));
  app.route("POST", "/v1/onboarding/editor-ready", report("editor-ready"));
  app.route("POST", "/v1/onboarding/touchpoint", report("touchpoint"));

  app.route("GET", "/v1/onboarding/sample-content/status", (ctx) => {
    if (authenticate(ctx)) ctx.ok({ seeded: false, documentIds: [] });
  });
  // A fresh copy of the welcome document, for "Reopen the Welcome tour".
  app.route("POST", "/v1/onboarding/sample-content/reseed", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const d = addDocument(app, user.profile.id, { title: "Welcome to Kestro", content: WELCOME_DOCUMENT, isSample: true });
    user.profile.welcomeDocumentId = d.id;
    ctx.ok({ seeded: true, documentIds: [d.id], welcomeDocumentId: d.id });
  });

  app.route("PUT", "/v1/onboarding/persona", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = bodyOf(ctx);
    if (!body) return;
    if (typeof body.persona !== "string" || !PERSONAS.includes(body.persona)) {
      return ctx.fail(400, "VALIDATION_ERROR", "persona is not one of the personas");
    }
    const record = recordOf(app, user.profile.id);
    record.persona = body.persona;
    ctx.ok(view(app, record, user));
  });

  // ---- the set-up offer

  const setupView = (user: IdentityUser) => {
    const s = state(app).setup;
    const answer = s.answers.get(user.profile.id);
    return {
      offerAvailable: s.offerAvailable && !answer?.submittedAt,
      submittedAt: answer?.submittedAt ?? null,
      occupation: user.profile.occupation,
      nativeLanguage: user.profile.nativeLanguage,
      targetLanguage: user.profile.targetLanguage,
      compMonths: s.compMonths,
      compGrantedAt: answer?.compGrantedAt ?? null,
    };
  };

  app.route("GET", "/v1/setup", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(setupView(user));
  });

  app.route("POST", "/v1/setup", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const body = bodyOf(ctx);
    if (!body) return;
    const s = state(app).setup;
    if (!s.offerAvailable || s.answers.get(user.profile.id)?.submittedAt) {
      return ctx.fail(409, "SETUP_ALREADY_SUBMITTED", "This offer has already been used");
    }
    const problem = invalidAnswer(body);
    if (problem) return ctx.fail(400, "VALIDATION_ERROR", problem);
    const writingNow = body.writingNow;
    if (writingNow !== undefined && (typeof writingNow !== "string" || writingNow.length > 500)) {
      return ctx.fail(400, "VALIDATION_ERROR", "writingNow must be at most 500 characters");
    }
    const deadlineOn = body.deadlineOn;
    if (deadlineOn !== undefined && (typeof deadlineOn !== "string" || !/^\d{4}-\d{2}-\d{2}$/.test(deadlineOn))) {
      return ctx.fail(400, "VALIDATION_ERROR", "deadlineOn must be YYYY-MM-DD");
    }
    applyAnswers(user, recordOf(app, user.profile.id), body);
    const at = now();
    const granted = s.compMonths > 0;
    if (granted && user.profile.plan === "free") {
      user.profile.plan = "pro";
      const ends = new Date();
      ends.setUTCMonth(ends.getUTCMonth() + s.compMonths);
      user.profile.trialEndsAt = ends.toISOString();
    }
    s.answers.set(user.profile.id, {
      submittedAt: at,
      writingNow: typeof writingNow === "string" ? writingNow : null,
      deadlineOn: typeof deadlineOn === "string" ? deadlineOn : null,
      compGrantedAt: granted ? at : null,
    });
    ctx.ok(setupView(user));
  });

  // ---- test controls

  // Body: {productConfig?: {languageStep?, personas?, landing?, authorshipDefaultOn?}, setupOffer?: boolean, compMonths?: number}
  app.route("POST", "/__control/onboarding", (ctx) => {
    const body = ctx.body;
    if (!isRecord(body)) return ctx.send(400, { error: "body must be an object" });
    const s = state(app);
    if (body.productConfig !== undefined) {
      const c = body.productConfig;
      if (!isRecord(c)) return ctx.send(400, { error: "productConfig must be an object" });
      if (c.personas !== undefined && (!Array.isArray(c.personas) || c.personas.some((p) => !PERSONAS.includes(String(p))))) {
        return ctx.send(400, { error: `personas must be among ${PERSONAS.join(", ")}` });
      }
      if (c.landing !== undefined && !LANDINGS.includes(String(c.landing))) return ctx.send(400, { error: `landing must be one of ${LANDINGS.join(", ")}` });
      s.productConfig = {
        languageStep: typeof c.languageStep === "boolean" ? c.languageStep : s.productConfig.languageStep,
        personas: Array.isArray(c.personas) ? c.personas.map(String) : s.productConfig.personas,
        landing: typeof c.landing === "string" ? c.landing : s.productConfig.landing,
        authorshipDefaultOn: typeof c.authorshipDefaultOn === "boolean" ? c.authorshipDefaultOn : s.productConfig.authorshipDefaultOn,
      };
    }
    if (typeof body.setupOffer === "boolean") s.setup.offerAvailable = body.setupOffer;
    if (typeof body.compMonths === "number" && Number.isInteger(body.compMonths) && body.compMonths >= 0) s.setup.compMonths = body.compMonths;
    ctx.send(200, { productConfig: s.productConfig, setupOffer: s.setup.offerAvailable, compMonths: s.setup.compMonths });
  });

  app.route("GET", "/__control/onboarding", (ctx) => {
    const email = ctx.url.searchParams.get("userId");
    const s = state(app);
    ctx.send(200, {
      productConfig: s.productConfig,
      record: email ? (s.records.get(email) ?? null) : null,
      reports: s.reports,
    });
  });
}
