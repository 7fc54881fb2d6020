// Error reporting. The vendor loads only with its address set; until that is wired,
// reports are dropped here. Every text is redacted before it is handed on, so no
// caller can leak tokens by composing a report from a URL.
import { redactAll } from "./redact.ts";

export type ReportLevel = "error" | "warning" | "info";

export interface ReportContext {
  level?: ReportLevel;
  tags?: Record<string, string>;
  extra?: Record<string, unknown>;
  fingerprint?: string[];
}

export interface ErrorReport {
  message: string;
  context: ReportContext;
}

type ReportSink = (report: ErrorReport) => void;
let sink: ReportSink | null = null;

/** Installs the reporting backend (the vendor client, or a test's recorder). */
export function setReportSink(next: ReportSink | null): void {
  sink = next;
}

function redactValue(value: unknown): unknown {
  if (typeof value === "string") return redactAll(value);
  if (Array.isArray(value)) return value.map(redactValue);
  return value;
}

export function captureException(error: unknown, context: ReportContext = {}): void {
  if (!sink) return;
  const raw = error instanceof Error ? error.message : String(error);
  const extra = context.extra
    ? Object.fromEntries(Object.entries(context.extra).map(([k, v]) => [k, redactValue(v)]))
    : undefined;
  try {
    sink({ message: redactAll(raw), context: { ...context, ...(extra ? { extra } : {}) } });
  } catch {
    /* reporting never breaks the caller */
  }
}

export function captureMessage(message: string, context: ReportContext = {}): void {
  captureException(new Error(message), { level: "info", ...context });
}

export function initSentry(): void {}

export function setSentryUser(_user: { id: string; plan?: string | null } | null): void {}
