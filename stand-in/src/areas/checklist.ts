// The "Get started" checklist's progress per user: which first steps are done. Tools
// report what the writer did; each action ticks its step, and the answer is the whole
// progress. The reports are kept in order for tests.
import type { StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";

const STEPS = ["translate", "cowriter", "paraphrase", "chatdoc", "humanize", "cite", "certificate", "referral"];

const STEP_OF_ACTION: Record<string, string> = {
  citation_inserted: "cite",
  cowriter_edit_applied: "cowriter",
  paraphrase_applied: "paraphrase",
  humanize_applied: "humanize",
};

interface ChecklistState {
  /** User id to the steps that are done. */
  done: Record<string, string[]>;
  reports: Array<{ userId: string; body: Record<string, unknown> }>;
}

function state(app: StandIn): ChecklistState {
  return app.store("checklist", () => ({ done: {}, reports: [] }) as ChecklistState, { keep: true });
}

function progress(app: StandIn, userId: string) {
  const done = new Set(state(app).done[userId] ?? []);
  return { steps: Object.fromEntries(STEPS.map((step) => [step, done.has(step)])) };
}

/** Why a report body is refused, or null. */
function invalidReport(body: unknown): string | null {
  if (typeof body !== "object" || body === null || Array.isArray(body)) return "The body must be a JSON object";
  const b = body as Record<string, unknown>;
  if (typeof b.action !== "string" || !(b.action in STEP_OF_ACTION)) return "action is not a checklist action";
  if (b.documentId !== undefined && typeof b.documentId !== "string") return "documentId must be a string";
  if (b.verified !== undefined && typeof b.verified !== "boolean") return "verified must be a boolean";
  if (b.editCount !== undefined && !(Number.isInteger(b.editCount) && (b.editCount as number) >= 0)) return "editCount must be a whole number";
  return null;
}

export function registerChecklist(app: StandIn): void {
  app.route("GET", "/v1/onboarding/checklist", (ctx) => {
    const user = authenticate(ctx);
    if (user) ctx.ok(progress(app, user.profile.id));
  });

  app.route("POST", "/v1/onboarding/checklist/report", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const problem = invalidReport(ctx.body);
    if (problem) return ctx.fail(400, "VALIDATION_ERROR", problem);
    const body = ctx.body as Record<string, unknown>;
    const s = state(app);
    const userId = user.profile.id;
    const step = STEP_OF_ACTION[body.action as string]!;
    const done = s.done[userId] ?? [];
    if (!done.includes(step)) s.done[userId] = [...done, step];
    s.reports.push({ userId, body });
    ctx.ok(progress(app, userId));
  });

  app.route("GET", "/__control/checklist/reports", (ctx) => {
    ctx.ok(state(app).reports);
  });
}
