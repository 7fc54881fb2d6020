import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../core/api/apiError.ts";
import { redeemInvite } from "./betaApi.ts";

const failWith = (status: number) => vi.fn(async () => {
  throw new ApiError(`HTTP ${status}`, status);
});

describe("redeeming an invite code", () => {
  it("sends what was typed in upper case and trimmed", async () => {
    const post = vi.fn(async () => ({ data: {}, status: 200, headers: new Headers() }));
    await expect(redeemInvite("  kestro-welcome ", post as never)).resolves.toBe("activated");
    expect(post).toHaveBeenCalledWith("/v1/beta/redeem-invite", { code: "KESTRO-WELCOME" });
  });

  it.each([
    [400, "invalid"],
    [404, "invalid"],
    [409, "invalid"],
    [500, "failed"],
    [503, "failed"],
    [0, "failed"],
  ])("an answer of %i is %s", async (status, outcome) => {
    await expect(redeemInvite("CODE", failWith(status) as never)).resolves.toBe(outcome);
  });

  it("an empty code is refused without a request", async () => {
    const post = vi.fn();
    await expect(redeemInvite("   ", post as never)).resolves.toBe("empty");
    expect(post).not.toHaveBeenCalled();
  });
});
