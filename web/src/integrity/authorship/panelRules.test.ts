import { describe, expect, it } from "vitest";
import { checklistItemChange, issueBlockedReason, readinessPercent } from "./ProcessTimelinePanel.tsx";
import { issueFailureMessage } from "./IssueCertificateDialog.tsx";
import { ApiError } from "../../core/api/apiError.ts";
import type { Verdict } from "./authorshipApi.ts";

const verdict = (over: Partial<Verdict>): Verdict => ({ tier: "green", score: 90, surfaceCap: "green", surfacesUsed: ["web"], reasons: [], ...over });

describe("the authorship panel's rules", () => {
  it.each([
    { value: 104.6, want: 100 },
    { value: -3, want: 0 },
    { value: 66.5, want: 67 },
    { value: "x", want: 0 },
  ])("readiness $value shows $want", ({ value, want }) => {
    expect(readinessPercent(value)).toBe(want);
  });

  it.each([
    { what: "a green verdict", v: verdict({}), want: null },
    { what: "a red tier", v: verdict({ tier: "red" }), want: "authorship.timeline.disabled_red_tier" },
    { what: "yellow but capped red by a surface", v: verdict({ tier: "yellow", surfaceCap: "red" }), want: "authorship.timeline.disabled_surface_cap" },
  ])("issuing after $what: $want", ({ v, want }) => {
    expect(issueBlockedReason(v)).toBe(want);
  });

  it("a note of spaces is sent as no note; a note is trimmed", () => {
    expect(checklistItemChange("core.own_words", true, "   ")).toEqual({ item: { id: "core.own_words", checked: true } });
    expect(checklistItemChange("core.own_words", true, "  mine ")).toEqual({ item: { id: "core.own_words", checked: true, note: "mine" } });
  });

  it.each([
    { what: "the envelope's message", error: new ApiError("HTTP 409", 409, { error: { code: "NO_ACTIVITY", message: "Nothing recorded yet." } }), want: "Nothing recorded yet." },
    { what: "a bare message", error: new ApiError("HTTP 500", 500, { message: "Signer down" }), want: "Signer down" },
    { what: "the error's own message", error: new Error("Network unreachable"), want: "Network unreachable" },
    { what: "nothing usable", error: "?", want: "Failed to issue certificate." },
  ])("an issue failure shows $what", ({ error, want }) => {
    expect(issueFailureMessage(error, "Failed to issue certificate.")).toBe(want);
  });
});
