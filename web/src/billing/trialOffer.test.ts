import { afterEach, describe, expect, it, vi } from "vitest";
import { parseQuotaOverview } from "./quota.ts";
import { TRIAL_IDLE_MS, isValidTrialAnswer, mayOfferTrial, trialTrigger, waitForIdle } from "./trialOffer.ts";

describe("a trial answer", () => {
  it.each([
    ["ten identical letters", "aaaaaaaaaa", false],
    ["three letters over ten characters", "aab bcc ddd", true],
    ["letters that differ only in case", "AaAaAaAaAaAa", false],
    ["nine characters once trimmed", "   abcdefghi   ", false],
    ["Cyrillic with one letter repeated", "жжжжжжжжжжжж", false],
    ["a Cyrillic sentence", "Хочу лучший перевод", true],
    ["Chinese with two characters", "汉字汉字汉字汉字汉字", false],
    ["a Chinese sentence", "我想要更好的学术翻译", true],
    ["digits and punctuation only", "1234567890!!", false],
    ["501 characters", `abc ${"x".repeat(497)}`, false],
    ["500 characters", `abc ${"x".repeat(496)}`, true],
  ])("%s: %s", (_name, text, valid) => {
    expect(isValidTrialAnswer(text)).toBe(valid);
  });
});

describe("who is offered the free week, and why", () => {
  const profile = { plan: "free", onboardingCompleted: true, subscription: null, trialEndsAt: null, accessSource: null } as const;
  it.each([
    ["a free writer past onboarding", {}, true, false, true],
    ["with the switch off", {}, false, false, false],
    ["after closing it", {}, true, true, false],
    ["on a paid plan", { plan: "spark" }, true, false, false],
    ["still onboarding", { onboardingCompleted: false }, true, false, false],
    ["with a subscription", { subscription: { status: "past_due", renewsAt: null, cancelAtPeriodEnd: false } }, true, false, false],
    ["after a trial", { trialEndsAt: "2026-01-01T00:00:00Z" }, true, false, false],
    ["on a deadline pass", { accessSource: "deadline_pass" }, true, false, false],
  ])("%s", (_name, over, enabled, closed, offered) => {
    expect(mayOfferTrial({ ...profile, ...over } as Parameters<typeof mayOfferTrial>[0], enabled, closed)).toBe(offered);
  });

  it("is brought on by 80 % of a writing limit, else by a return on a later day with some use", () => {
    const now = new Date(2026, 5, 10, 12).getTime();
    const quota = (features: Record<string, unknown>) => parseQuotaOverview({ features });
    expect(trialTrigger(quota({ grammar: { used: 400, limit: 500, unit: "words" } }), new Date(2026, 5, 10, 9).toISOString(), now)).toBe("limit");
    expect(trialTrigger(quota({ grammar: { used: 0, limit: 0, unit: "words" } }), new Date(2026, 5, 10, 9).toISOString(), now)).toBeNull();
    expect(trialTrigger(quota({ cowriter: { used: 1, limit: 10, unit: "messages" } }), new Date(2026, 5, 9, 23).toISOString(), now)).toBe("return");
    expect(trialTrigger(quota({ cowriter: { used: 1, limit: 10, unit: "messages" } }), new Date(2026, 5, 10, 0, 5).toISOString(), now)).toBeNull();
    expect(trialTrigger(quota({ cowriter: { used: 0, limit: 10, unit: "messages" } }), new Date(2026, 4, 1).toISOString(), now)).toBeNull();
    expect(trialTrigger(undefined, new Date(2026, 4, 1).toISOString(), now)).toBeNull();
  });
});

describe("the idle wait", () => {
  afterEach(() => vi.useRealTimers());

  function harness(dialogOpen: () => boolean) {
    vi.useFakeTimers();
    const listeners = new Set<() => void>();
    const show = vi.fn();
    const stop = waitForIdle(show, {
      setTimeout: (fn, ms) => setTimeout(fn, ms),
      clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      addInputListener: (l) => {
        listeners.add(l);
        return () => listeners.delete(l);
      },
      dialogOpen,
    });
    return { show, stop, input: () => listeners.forEach((l) => l()), listeners };
  }

  it("shows after 8 s without input; each input starts the wait again", () => {
    const { show, input, listeners } = harness(() => false);
    vi.advanceTimersByTime(TRIAL_IDLE_MS - 1);
    input();
    vi.advanceTimersByTime(TRIAL_IDLE_MS - 1);
    expect(show).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(show).toHaveBeenCalledTimes(1);
    expect(listeners.size).toBe(0);
  });

  it("waits again while another dialog is open, and never shows once stopped", () => {
    let dialog = true;
    const { show, stop } = harness(() => dialog);
    vi.advanceTimersByTime(TRIAL_IDLE_MS * 3);
    expect(show).not.toHaveBeenCalled();
    dialog = false;
    vi.advanceTimersByTime(TRIAL_IDLE_MS);
    expect(show).toHaveBeenCalledTimes(1);

    const second = harness(() => false);
    second.stop();
    vi.advanceTimersByTime(TRIAL_IDLE_MS * 2);
    expect(second.show).not.toHaveBeenCalled();
    stop();
  });
});
