// Text pasted into a tool on the marketing site reaches the app in the address
// fragment ("#d=<base64url JSON>") and becomes the writer's document once they are
// signed in, optionally with a tool panel or an assistant run waiting for it.
//
// The record holds the writer's own words, so it is kept only as long as it is
// useful: an expired or unreadable record is deleted when found. The same link may
// be open in two tabs: the record is claimed before the create (its text replaced by
// a hash, put back when the create fails), and the create's idempotency key comes
// from the record's time and text, which a second capture of the same text reuses,
// so both tabs end with one document.
import { gaEvent, trackEvent } from "../core/analytics/analytics.ts";
import { createDocument } from "../core/documents/documentsApi.ts";
import { writePostOnboardingReturn } from "../core/session/postOnboardingReturn.ts";
import { t } from "../core/i18n/t.ts";
import { textHash } from "../editor/textHash.ts";

export const TOOL_HANDOFF_KEY = "kestro.tool_handoff";
export const HANDOFF_AUTORUN_KEY = "kestro.handoff_autorun";
export const HANDOFF_PANEL_KEY = "kestro.handoff_panel";
const FUNNEL_SENT_KEY = "kestro.tool_handoff_funnel_sent";

export const HANDOFF_VALID_MS = 60 * 60 * 1000;
export const HANDOFF_MAX_CHARS = 20_000;
const SLUG = /^[a-z0-9-]{1,64}$/;

export interface ToolHandoff {
  text: string;
  tool: string;
  ts: number;
}

export type HandoffPanel = "grammar" | "paraphrase";

const KEEP = " Keep my wording and meaning wherever you can. Propose at most 8 edits, each as the smallest change that fixes the problem.";
const TRANSLATED =
  "Find phrases that sound translated from another language and replace them with the natural English a native writer would choose.";

const INSTRUCTIONS: Readonly<Record<string, string>> = {
  "run-on-sentence-checker":
    "Find run-on sentences and comma splices in this document and split them where they join two complete sentences.",
  "passive-voice-detector":
    "Rewrite passive-voice sentences in active voice where the actor is clear. Leave a passive in place when the actor is unknown or unimportant.",
  "wordiness-checker": "Shorten wordy phrases and cut filler words without changing the meaning.",
  "repeated-words-checker": "Find words repeated too close together and vary or remove the repetition.",
  "a-vs-an-checker": 'Fix every wrong use of "a" and "an" in this document.',
  "sounds-translated-checker": TRANSLATED,
  "native-language-detector": TRANSLATED,
  "sentence-structure-checker":
    "Vary sentence structure where several sentences in a row have the same shape, and break up the longest ones.",
  "readability-checker": "Simplify the hardest-to-read sentences without changing the meaning.",
};

const PANELS: Readonly<Record<string, HandoffPanel>> = {
  "paraphrasing-tool": "paraphrase",
  "esl-paraphrasing": "paraphrase",
  rewrite: "paraphrase",
  "esl-writing-tool": "grammar",
  "writing-tool-for-students": "grammar",
  "scientific-writing-esl": "grammar",
  "academic-writing-esl": "grammar",
  "writing-tool-for-professionals": "grammar",
};

/** The assistant's instruction for a tool's hand-off, or null for a tool without one. */
export function handoffInstruction(tool: string): string | null {
  const instruction = INSTRUCTIONS[tool];
  return instruction ? instruction + KEEP : null;
}

export function handoffPanel(tool: string): HandoffPanel | null {
  return PANELS[tool] ?? null;
}

function local(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function session(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

function readJson(storage: Storage | null, key: string): unknown {
  try {
    const raw = storage?.getItem(key);
    return raw ? (JSON.parse(raw) as unknown) : null;
  } catch {
    return undefined;
  }
}

function remove(storage: Storage | null, key: string): void {
  try {
    storage?.removeItem(key);
  } catch {
    // Nothing to remove without storage.
  }
}

function write(storage: Storage | null, key: string, value: unknown): void {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // Without storage the hand-off is simply not kept.
  }
}

// -- Capture at start-up

/** Cuts to `max` UTF-16 units without leaving half of a surrogate pair at the end. */
function cutText(text: string, max: number): string {
  if (text.length <= max) return text;
  const cut = text.slice(0, max);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

/** The hand-off carried by `d`, or null when it does not decode to a usable one. */
export function decodeHandoff(d: string, now: number): ToolHandoff | null {
  try {
    const base64 = d.replace(/-/g, "+").replace(/_/g, "/");
    const padded = base64 + "=".repeat((4 - (base64.length % 4)) % 4);
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    const value = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes)) as unknown;
    if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
    const { t: text, s: slug } = value as { t?: unknown; s?: unknown };
    if (typeof text !== "string") return null;
    const cut = cutText(text, HANDOFF_MAX_CHARS);
    if (cut.trim() === "") return null;
    const tool = typeof slug === "string" && SLUG.test(slug) ? slug : "";
    return { text: cut, tool, ts: now };
  } catch {
    return null;
  }
}

/**
 * Takes `d` out of the address fragment (the other fragment parameters stay; no
 * reload) and keeps the hand-off it carries. Answers whether one was kept.
 */
export function captureToolHandoff(now = Date.now()): boolean {
  const { pathname, search, hash } = window.location;
  const fragment = new URLSearchParams(hash.replace(/^#/, ""));
  const d = fragment.get("d");
  if (d === null) return false;
  fragment.delete("d");
  const rest = fragment.toString();
  window.history.replaceState(window.history.state, "", pathname + search + (rest ? `#${rest}` : ""));
  const handoff = decodeHandoff(d, now);
  if (!handoff) return false;
  // The same link opened in another tab a moment ago keeps its time, hence its idempotency key.
  const earlier = sameHandoffTime(handoff, now);
  write(local(), TOOL_HANDOFF_KEY, earlier === null ? handoff : { ...handoff, ts: earlier });
  return true;
}

/** The time of a fresh record (pending or already claimed) of the same text and tool. */
function sameHandoffTime(handoff: ToolHandoff, now: number): number | null {
  const record = readJson(local(), TOOL_HANDOFF_KEY) as { text?: unknown; hash?: unknown; tool?: unknown; ts?: unknown } | null | undefined;
  if (!record || typeof record !== "object" || record.tool !== handoff.tool || !isFresh(record.ts, now)) return null;
  const hash = typeof record.text === "string" ? textHash(record.text) : record.hash;
  return hash === textHash(handoff.text) ? record.ts : null;
}

// -- The pending hand-off

function isFresh(ts: unknown, now: number): ts is number {
  return typeof ts === "number" && Number.isFinite(ts) && now - ts <= HANDOFF_VALID_MS && ts <= now + 60_000;
}

/** The pending hand-off; an expired, blank or unreadable record is deleted. */
export function readPendingHandoff(now = Date.now()): ToolHandoff | null {
  const storage = local();
  const value = readJson(storage, TOOL_HANDOFF_KEY);
  if (value === null) return null;
  const record = value as (Partial<ToolHandoff> & { hash?: unknown }) | undefined;
  // A claimed record (another tab is making the document) keeps only a hash, until it expires.
  if (record && typeof record === "object" && typeof record.hash === "string" && isFresh(record.ts, now)) return null;
  if (
    !record ||
    typeof record !== "object" ||
    typeof record.text !== "string" ||
    record.text.trim() === "" ||
    !isFresh(record.ts, now)
  ) {
    remove(storage, TOOL_HANDOFF_KEY);
    return null;
  }
  return { text: record.text, tool: typeof record.tool === "string" && SLUG.test(record.tool) ? record.tool : "", ts: record.ts };
}

export function hasPendingHandoff(now = Date.now()): boolean {
  return readPendingHandoff(now) !== null;
}

// -- Applying it

/** Whitespace collapsed; longer than 60 characters: the first 57 and "…". */
export function handoffTitle(text: string): string {
  const collapsed = text.replace(/\s+/g, " ").trim();
  if (collapsed === "") return t("onboarding.handoff.untitled");
  return collapsed.length > 60 ? collapsed.slice(0, 57) + "…" : collapsed;
}

const escapeHtml = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");

/** Paragraphs at blank lines, single line ends as line breaks; the text is always escaped. */
export function handoffHtml(text: string): string {
  const paragraphs = text
    .replace(/\r\n?/g, "\n")
    .split(/\n{2,}/)
    .map((part) => part.trim())
    .filter((part) => part !== "")
    .map((part) => `<p>${part.split("\n").map(escapeHtml).join("<br>")}</p>`);
  return paragraphs.length > 0 ? paragraphs.join("") : "<p></p>";
}

/** The same hand-off always makes the same key, in every tab. */
export function handoffIdempotencyKey(handoff: ToolHandoff): string {
  return `tool-handoff-${handoff.ts}-${textHash(handoff.text)}`;
}

function wordCount(text: string): number {
  return text.split(/\s+/).filter(Boolean).length;
}

/** Puts a claimed record back unless another hand-off arrived meanwhile. */
function restore(handoff: ToolHandoff): void {
  const storage = local();
  const current = readJson(storage, TOOL_HANDOFF_KEY) as { text?: unknown; ts?: unknown } | null | undefined;
  if (current && typeof current.text === "string" && current.text !== handoff.text) return;
  write(storage, TOOL_HANDOFF_KEY, handoff);
}

function sendFunnelOnce(tool: string): void {
  const storage = session();
  try {
    if (storage?.getItem(FUNNEL_SENT_KEY) === "1") return;
    storage?.setItem(FUNNEL_SENT_KEY, "1");
  } catch {
    // Without session storage the event may repeat; that costs a duplicate count only.
  }
  gaEvent("tool_handoff", { tool: tool || "unknown" });
}

async function apply(now: () => number): Promise<string | null> {
  const handoff = readPendingHandoff(now());
  if (!handoff) return null;
  // Claimed: the text leaves storage; what stays lets the same link in another tab reuse the key.
  write(local(), TOOL_HANDOFF_KEY, { hash: textHash(handoff.text), tool: handoff.tool, ts: handoff.ts });
  const tool = handoff.tool;
  try {
    const document = await createDocument(
      { title: handoffTitle(handoff.text), content: handoffHtml(handoff.text), source: "tool_handoff" },
      { idempotencyKey: handoffIdempotencyKey(handoff) },
    );
    const path = `/documents/${document.id}`;
    trackEvent("signup.tool_handoff_applied", { tool: tool || null, wordCount: wordCount(handoff.text) });
    sendFunnelOnce(tool);
    if (tool && handoffInstruction(tool)) write(session(), HANDOFF_AUTORUN_KEY, { documentId: document.id, tool, ts: now() });
    const panel = tool ? handoffPanel(tool) : null;
    if (panel) write(session(), HANDOFF_PANEL_KEY, { documentId: document.id, panel, at: now() });
    writePostOnboardingReturn(path, now());
    return path;
  } catch {
    restore(handoff);
    trackEvent("signup.tool_handoff_failed", { tool: tool || null });
    return null;
  }
}

let inFlight: Promise<string | null> | null = null;

/** Turns the pending hand-off into a document and answers its path; concurrent calls share one attempt. */
export function applyToolHandoff(now: () => number = Date.now): Promise<string | null> {
  if (!inFlight) inFlight = apply(now).finally(() => (inFlight = null));
  return inFlight;
}

/**
 * The panel a hand-off left for this document: read once (the record is removed),
 * and only within the hour it is valid.
 */
export function takeHandoffPanel(documentId: string, now = Date.now()): HandoffPanel | null {
  const storage = session();
  const value = readJson(storage, HANDOFF_PANEL_KEY) as { documentId?: unknown; panel?: unknown; at?: unknown } | null | undefined;
  if (value === null) return null;
  if (!value || typeof value !== "object") {
    remove(storage, HANDOFF_PANEL_KEY);
    return null;
  }
  if (value.documentId !== documentId) return null;
  remove(storage, HANDOFF_PANEL_KEY);
  if (typeof value.at !== "number" || now - value.at > HANDOFF_VALID_MS || value.at > now + 60_000) return null;
  return value.panel === "grammar" || value.panel === "paraphrase" ? value.panel : null;
}
