// The "Get started" checklist's rules: which steps show (by the tools that are on),
// their order for the writer's persona, whether the checklist may open by itself, and
// the attempts to do so (1.5 s after mount, then every 4 s, at most 15 per page).

export type StepId = "translate" | "cowriter" | "paraphrase" | "chatdoc" | "humanize" | "cite" | "certificate" | "referral";

export interface StepConditions {
  /** Tool and page flags: a step is hidden while its module is "off". */
  isOff(flag: string): boolean;
  referralEnabled: boolean;
}

export interface ChecklistStep {
  id: StepId;
  titleKey: string;
  hintKey: string;
  buttonKey: string;
  shown(c: StepConditions): boolean;
}

export const CHECKLIST_STEPS: readonly ChecklistStep[] = [
  { id: "translate", titleKey: "getstarted.translate.title", hintKey: "getstarted.translate.hint", buttonKey: "getstarted.translate.button", shown: (c) => !c.isOff("translate") },
  { id: "cowriter", titleKey: "getstarted.cowriter.title", hintKey: "getstarted.cowriter.hint", buttonKey: "getstarted.cowriter.button", shown: (c) => !c.isOff("cowriter") },
  { id: "paraphrase", titleKey: "getstarted.paraphrase.title", hintKey: "getstarted.paraphrase.hint", buttonKey: "getstarted.paraphrase.button", shown: (c) => !c.isOff("paraphrase") },
  { id: "chatdoc", titleKey: "getstarted.chatdoc.title", hintKey: "getstarted.chatdoc.hint", buttonKey: "getstarted.chatdoc.button", shown: (c) => !c.isOff("research") && !c.isOff("knowledge_base") },
  { id: "humanize", titleKey: "getstarted.humanize.title", hintKey: "getstarted.humanize.hint", buttonKey: "getstarted.humanize.button", shown: (c) => !c.isOff("plagiarism") && !c.isOff("aidetect") },
  { id: "cite", titleKey: "getstarted.cite.title", hintKey: "getstarted.cite.hint", buttonKey: "getstarted.cite.button", shown: (c) => !c.isOff("citations") },
  { id: "certificate", titleKey: "getstarted.certificate.title", hintKey: "getstarted.certificate.hint", buttonKey: "getstarted.certificate.button", shown: (c) => !c.isOff("authorship") },
  { id: "referral", titleKey: "getstarted.referral.title", hintKey: "getstarted.referral.hint", buttonKey: "getstarted.referral.button", shown: (c) => c.referralEnabled },
];

const PERSONA_ORDER: Record<string, readonly StepId[]> = {
  student: ["cowriter", "translate", "humanize", "paraphrase", "chatdoc", "cite", "certificate", "referral"],
  academic: ["translate", "cite", "chatdoc", "paraphrase", "cowriter", "humanize", "certificate", "referral"],
  professional: ["paraphrase", "cowriter", "translate", "humanize", "chatdoc", "cite", "certificate", "referral"],
  founder: ["paraphrase", "cowriter", "humanize", "translate", "chatdoc", "cite", "certificate", "referral"],
  creator: ["cowriter", "paraphrase", "humanize", "translate", "chatdoc", "cite", "certificate", "referral"],
  teacher: ["humanize", "chatdoc", "cite", "certificate", "translate", "paraphrase", "cowriter", "referral"],
  personal: ["translate", "paraphrase", "cowriter", "chatdoc", "humanize", "cite", "certificate", "referral"],
};

/** The steps to show, in the persona's order (unknown personas read as "student"; unlisted steps go last). */
export function checklistSteps(conditions: StepConditions, persona: string | null): ChecklistStep[] {
  const order = PERSONA_ORDER[persona ?? ""] ?? PERSONA_ORDER.student!;
  const rank = (id: StepId) => {
    const i = order.indexOf(id);
    return i < 0 ? order.length : i;
  };
  return CHECKLIST_STEPS.filter((s) => s.shown(conditions)).sort((a, b) => rank(a.id) - rank(b.id));
}

// ---- opening by itself -----------------------------------------------------------------

export const AUTO_OPEN_KEY_PREFIX = "kestro.getstarted.auto_open:";
export type AutoOpenMark = "auto_opened" | "manual" | "closed";

export function readAutoOpenMark(userId: string, storage: Pick<Storage, "getItem"> = localStorage): AutoOpenMark | null {
  const value = storage.getItem(AUTO_OPEN_KEY_PREFIX + userId);
  return value === "auto_opened" || value === "manual" || value === "closed" ? value : null;
}

export function writeAutoOpenMark(userId: string, mark: AutoOpenMark, storage: Pick<Storage, "setItem"> = localStorage): void {
  try {
    storage.setItem(AUTO_OPEN_KEY_PREFIX + userId, mark);
  } catch {
    // Without storage the checklist may open once more on another page; nothing is lost.
  }
}

const FOURTEEN_DAYS_MS = 14 * 24 * 3_600_000;

export interface AutoOpenFacts {
  runtimeLoaded: boolean;
  autoOpenSwitch: boolean;
  userId: string | null;
  onboardingCompleted: boolean;
  createdAt: string | null;
  progressLoaded: boolean;
  complete: boolean;
  mark: AutoOpenMark | null;
  windowWidth: number;
  now: number;
}

/** Whether the checklist may open by itself at all on this page. */
export function autoOpenAllowed(f: AutoOpenFacts): boolean {
  if (!f.runtimeLoaded || !f.autoOpenSwitch || !f.userId || !f.onboardingCompleted) return false;
  const created = f.createdAt ? Date.parse(f.createdAt) : Number.NaN;
  if (!Number.isFinite(created) || f.now - created > FOURTEEN_DAYS_MS) return false;
  return f.progressLoaded && !f.complete && f.mark === null && f.windowWidth > 640;
}

export type AttemptBlock = "trigger_hidden" | "tour" | "pdf_preview" | "handoff_autorun" | "overlay" | "typing";

export interface AttemptFacts {
  triggerVisible: boolean;
  tourActiveOrPending: boolean;
  pdfPreview: boolean;
  handoffAutorun: boolean;
  overlayOpen: boolean;
  msSinceLastKey: number;
}

export function attemptBlock(f: AttemptFacts): AttemptBlock | null {
  if (!f.triggerVisible) return "trigger_hidden";
  if (f.tourActiveOrPending) return "tour";
  if (f.pdfPreview) return "pdf_preview";
  if (f.handoffAutorun) return "handoff_autorun";
  if (f.overlayOpen) return "overlay";
  if (f.msSinceLastKey < 2000) return "typing";
  return null;
}

export const FIRST_ATTEMPT_MS = 1500;
export const ATTEMPT_EVERY_MS = 4000;
export const MAX_ATTEMPTS = 15;

/** Attempts made on this page, counted across every checklist on it. */
let attemptsThisPage = 0;

export function resetAutoOpenAttemptsForTests(): void {
  attemptsThisPage = 0;
}

export interface AutoOpenerDeps {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  /** The mark appeared meanwhile (another tab, a hand opening): nothing more to do. */
  marked(): boolean;
  block(): AttemptBlock | null;
  open(): void;
}

/** Runs the attempts; returns the stop. */
export function startAutoOpener(deps: AutoOpenerDeps): () => void {
  let timer: unknown = null;
  let stopped = false;
  const attempt = () => {
    timer = null;
    if (stopped || attemptsThisPage >= MAX_ATTEMPTS) return;
    attemptsThisPage += 1;
    if (deps.marked()) return;
    if (deps.block() === null) return deps.open();
    if (attemptsThisPage < MAX_ATTEMPTS) timer = deps.setTimeout(attempt, ATTEMPT_EVERY_MS);
  };
  timer = deps.setTimeout(attempt, FIRST_ATTEMPT_MS);
  return () => {
    stopped = true;
    if (timer !== null) deps.clearTimeout(timer);
  };
}
