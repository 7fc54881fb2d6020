import { describe, expect, it } from "vitest";
import {
  destinationAfterRegistration,
  handoffQuote,
  inviteLandingTarget,
  readRegisterQuery,
  referralCodeFor,
  referralCookieToWrite,
} from "./registration.ts";

describe("invite and referral links", () => {
  it.each([
    ["INV-ABC123", "/register?code=INV-ABC123"],
    [" inv-abc123 ", "/register?code=INV-ABC123"],
    ["abcd2345", "/register?ref=ABCD2345"],
    ["ABCDEFGO", "/register"],
    ["ABCDEFGI", "/register"],
    ["ABC", "/register"],
    ["ABCD23451", "/register"],
  ])("/r/%s leads to %s", (code, target) => {
    expect(inviteLandingTarget(code)).toBe(target);
  });
});

describe("referral cookie", () => {
  it("stores the link's code when none is stored; a second code does not replace the first", () => {
    expect(referralCookieToWrite("abcd2345", "", true)).toBe("kestro_ref=ABCD2345; Path=/; Max-Age=2592000; SameSite=Lax; Secure");
    expect(referralCookieToWrite("WXYZ6789", "theme=dark; kestro_ref=ABCD2345", false)).toBeNull();
    expect(referralCodeFor(null, "theme=dark; kestro_ref=ABCD2345")).toBe("ABCD2345");
    // The link's own code is what this sign-up sends.
    expect(referralCodeFor("wxyz6789", "kestro_ref=ABCD2345")).toBe("WXYZ6789");
  });

  it("ignores codes outside the alphabet", () => {
    expect(referralCookieToWrite("OOOOOOOO", "", false)).toBeNull();
    expect(referralCodeFor(null, "kestro_ref=not-a-code")).toBeNull();
  });
});

describe("registration query and destination", () => {
  const rules = { onboardingRequired: false, trialThroughOnboarding: false };

  it("a plan of deadline_pass is the week pass", () => {
    const query = readRegisterQuery("?plan=deadline_pass&checkout=1");
    expect([query.plan, query.pack]).toEqual([null, "pass_7d"]);
    expect(destinationAfterRegistration(query, rules)).toBe("/checkout?pack=pass_7d");
  });

  it.each([
    ["nothing chosen", "", rules, "/documents"],
    ["nothing chosen, onboarding required", "", { ...rules, onboardingRequired: true }, "/onboarding"],
    ["a safe return path", "?return_to=%2Foverlay-auth%3Fstate%3Dx", rules, "/overlay-auth?state=x"],
    ["an unsafe return path", "?return_to=%2F%2Fevil.example", rules, "/documents"],
    ["a plan to resume in checkout", "?plan=pro&cycle=annual&checkout=1", rules, "/checkout?plan=pro&cycle=annual"],
    ["a plan, onboarding required", "?plan=pro&checkout=1", { ...rules, onboardingRequired: true }, "/onboarding?plan=pro&onboarding_intent=1"],
    ["a plan deferred to onboarding as a trial", "?plan=spark", { onboardingRequired: true, trialThroughOnboarding: true }, "/onboarding?plan=spark&trial_intent=1"],
  ])("%s", (_name, search, r, target) => {
    expect(destinationAfterRegistration(readRegisterQuery(search), r)).toBe(target);
  });

  it("reads a mobile sign-up and an invite code", () => {
    const query = readRegisterQuery("?from=mobile-ios&code=inv-7ab");
    expect([query.mobile, query.inviteCode]).toEqual([true, "INV-7AB"]);
  });
});

describe("hand-off quotation", () => {
  it("collapses blanks and cuts a long text to 88 characters and an ellipsis", () => {
    expect(handoffQuote("  My   first\n\nparagraph ")).toBe("“My first paragraph”");
    const long = "word ".repeat(30);
    const quoted = handoffQuote(long);
    expect(quoted).toBe(`“${long.replace(/\s+/g, " ").trim().slice(0, 88)}…”`);
    expect(handoffQuote("x".repeat(90))).toBe(`“${"x".repeat(90)}”`);
  });
});
