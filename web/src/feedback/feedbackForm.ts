// The feedback report: its form's rules (limits, the e-mail shape, the trap field that
// people never fill), the report body the server receives, and the screenshot checks.
// The page address that goes along loses its fragment and every credential first.
import { redactAll } from "../core/analytics/redact.ts";

export type FeedbackMode = "bug" | "support";
export type FeedbackType = "bug" | "feature" | "feedback" | "question";
export const FEEDBACK_TYPES: readonly FeedbackType[] = ["bug", "feature", "feedback", "question"];

export interface FeedbackForm {
  type: FeedbackType;
  title: string;
  description: string;
  steps: string;
  expected: string;
  actual: string;
  email: string;
  /** Hidden from people; only robots fill it. */
  website: string;
  screenshot: string | null;
  includeContext: boolean;
}

export function emptyFeedbackForm(mode: FeedbackMode, email: string | null): FeedbackForm {
  return {
    type: mode === "bug" ? "bug" : "question",
    title: "",
    description: "",
    steps: "",
    expected: "",
    actual: "",
    email: email ?? "",
    website: "",
    screenshot: null,
    includeContext: true,
  };
}

export type FeedbackField = "title" | "description" | "steps" | "expected" | "actual" | "email" | "website";

/** Catalogue keys of the messages under each failing field. */
export function validateFeedback(form: FeedbackForm, signedIn: boolean): Partial<Record<FeedbackField, string>> {
  const errors: Partial<Record<FeedbackField, string>> = {};
  const title = form.title.trim();
  const description = form.description.trim();
  if (title.length < 3) errors.title = "feedback.error.title_short";
  else if (title.length > 120) errors.title = "feedback.error.title_long";
  if (description.length < 10) errors.description = "feedback.error.description_short";
  else if (description.length > 4000) errors.description = "feedback.error.description_long";
  if (form.type === "bug") {
    if (form.steps.trim().length > 2000) errors.steps = "feedback.error.steps_long";
    if (form.expected.trim().length > 500) errors.expected = "feedback.error.expected_long";
    if (form.actual.trim().length > 500) errors.actual = "feedback.error.actual_long";
  }
  if (!signedIn) {
    const email = form.email.trim();
    if (email === "") errors.email = "feedback.error.email_required";
    else if (email.length > 254 || !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(email)) errors.email = "feedback.error.email_invalid";
  }
  if (form.website !== "") errors.website = "feedback.error.invalid_input";
  return errors;
}

export interface FeedbackEnvironment {
  href: string;
  userAgent: string;
  now: Date;
  plan: string | null;
  screen: { width: number; height: number };
  viewport: { width: number; height: number };
}

/** The page address without its fragment, with tokens, `code` and `state` redacted. */
export function feedbackContextUrl(href: string): string {
  const hash = href.indexOf("#");
  return redactAll(hash >= 0 ? href.slice(0, hash) : href);
}

export function feedbackReport(form: FeedbackForm, signedIn: boolean, env: FeedbackEnvironment): Record<string, unknown> {
  const report: Record<string, unknown> = {
    type: form.type,
    source: "app",
    title: form.title.trim(),
    description: form.description.trim(),
    website: form.website,
  };
  if (form.type === "bug") {
    for (const field of ["steps", "expected", "actual"] as const) {
      const text = form[field].trim();
      if (text) report[field] = text;
    }
  }
  if (!signedIn) report.email = form.email.trim();
  if (form.screenshot) report.screenshotBase64 = form.screenshot;
  if (form.includeContext) {
    report.context = {
      url: feedbackContextUrl(env.href),
      userAgent: env.userAgent,
      appVersion: "unknown",
      timestamp: env.now.toISOString(),
      plan: env.plan,
      screenSize: `${env.screen.width}x${env.screen.height}`,
      viewportSize: `${env.viewport.width}x${env.viewport.height}`,
    };
  }
  return report;
}

export const SCREENSHOT_MAX_BYTES = 2 * 1024 * 1024;

/** Why a file cannot be the screenshot (a catalogue key), or null. */
export function screenshotProblem(file: { type: string; size: number }): string | null {
  if (!file.type.startsWith("image/")) return "feedback.error.screenshot_type";
  if (file.size > SCREENSHOT_MAX_BYTES) return "feedback.error.screenshot_size";
  return null;
}
