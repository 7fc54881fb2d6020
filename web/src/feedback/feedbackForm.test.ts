import { describe, expect, it } from "vitest";
import { emptyFeedbackForm, feedbackContextUrl, feedbackReport, screenshotProblem, validateFeedback, type FeedbackForm } from "./feedbackForm.ts";

const env = {
  href: "https://app.kestro.ai/documents/d1?code=abc123&state=xyz&tab=2#access_token=eyJhbGciOi.eyJzdWIi.sig",
  userAgent: "Test/1.0",
  now: new Date("2026-03-01T10:00:00Z"),
  plan: "pro",
  screen: { width: 1920, height: 1080 },
  viewport: { width: 1400, height: 900 },
};

const form = (over: Partial<FeedbackForm> = {}): FeedbackForm => ({
  ...emptyFeedbackForm("bug", "ana@example.org"),
  title: "Export fails",
  description: "The export button does nothing at all.",
  ...over,
});

describe("feedback validation", () => {
  it.each<[string, Partial<FeedbackForm>, boolean, Record<string, string>]>([
    ["a valid bug", {}, true, {}],
    ["a short title", { title: "ab" }, true, { title: "feedback.error.title_short" }],
    ["a long title", { title: "x".repeat(121) }, true, { title: "feedback.error.title_long" }],
    ["a short description", { description: " short  " }, true, { description: "feedback.error.description_short" }],
    ["long steps", { steps: "s".repeat(2001) }, true, { steps: "feedback.error.steps_long" }],
    ["long expected and actual", { expected: "e".repeat(501), actual: "a".repeat(501) }, true, { expected: "feedback.error.expected_long", actual: "feedback.error.actual_long" }],
    ["the trap field filled", { website: "http://spam" }, true, { website: "feedback.error.invalid_input" }],
    ["signed out without an e-mail", { email: "" }, false, { email: "feedback.error.email_required" }],
    ["signed out with a space in the e-mail", { email: "ana @example.org" }, false, { email: "feedback.error.email_invalid" }],
    ["signed out with a domain without a dot", { email: "ana@example" }, false, { email: "feedback.error.email_invalid" }],
    ["signed in, the e-mail is not checked", { email: "" }, true, {}],
  ])("%s", (_name, over, signedIn, expected) => {
    expect(validateFeedback(form(over), signedIn)).toEqual(expected);
  });
});

describe("the feedback report", () => {
  it("never carries a token, a code, a state or the fragment of the page address", () => {
    const url = feedbackContextUrl(env.href);
    expect(url).toBe("https://app.kestro.ai/documents/d1?code=[redacted]&state=[redacted]&tab=2");
    expect(feedbackContextUrl("https://app.kestro.ai/share/SECRETTOKEN/view")).not.toContain("SECRETTOKEN");
  });

  it("leaves out empty bug fields, the signed-in writer's e-mail and, when asked, the context", () => {
    const report = feedbackReport(form({ type: "feature", steps: "ignored for features" }), true, env);
    expect(report).toEqual({ type: "feature", source: "app", title: "Export fails", description: "The export button does nothing at all.", website: "", context: expect.any(Object) });
    expect(report.context).toEqual({
      url: "https://app.kestro.ai/documents/d1?code=[redacted]&state=[redacted]&tab=2",
      userAgent: "Test/1.0",
      appVersion: "unknown",
      timestamp: "2026-03-01T10:00:00.000Z",
      plan: "pro",
      screenSize: "1920x1080",
      viewportSize: "1400x900",
    });
    const bare = feedbackReport(form({ includeContext: false, steps: "  ", actual: " It hangs " }), false, env);
    expect(bare).toMatchObject({ email: "ana@example.org", actual: "It hangs" });
    expect("steps" in bare || "context" in bare).toBe(false);
  });

  it.each([
    [{ type: "image/png", size: 2.5 * 1024 * 1024 }, "feedback.error.screenshot_size"],
    [{ type: "application/pdf", size: 1000 }, "feedback.error.screenshot_type"],
    [{ type: "image/jpeg", size: 2 * 1024 * 1024 }, null],
  ])("screenshot %j", (file, problem) => {
    expect(screenshotProblem(file)).toBe(problem);
  });
});
