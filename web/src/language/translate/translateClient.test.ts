import { afterEach, describe, expect, it, vi } from "vitest";
import { QueryClient } from "@tanstack/react-query";
import { ApiError } from "../../core/api/apiError.ts";
import {
  cachedTranslate,
  canonicalJson,
  requestTypeOf,
  setTranslateDeps,
  sharedTranslate,
  translateCaps,
  type TranslateRequest,
  type TranslateResult,
} from "./translateClient.ts";

afterEach(() => setTranslateDeps(null));

const answer = (text: string): TranslateResult => ({ detected_language: "es", variants: [{ text, synonyms: [], register: "neutral" }] });
const request: TranslateRequest = { text: "casa", source_language: "es", target_language: "en", request_type: "word", variants: 3 };

describe("request type", () => {
  it.each([
    ["", "word"],
    ["casa", "word"],
    ["una casa muy bonita", "phrase"],
    ["uno dos tres cuatro cinco seis siete ocho nueve diez once", "sentence"],
    ["uno dos tres cuatro cinco seis. siete ocho nueve diez once doce", "selection"],
    // Scripts without spaces count segmented words.
    ["東京", "word"],
    ["私は東京に住んでいます", "phrase"],
    ["สวัสดีครับ", "phrase"],
  ] as const)("%j is a %s", (text, type) => {
    expect(requestTypeOf(text)).toBe(type);
  });

  it("caps a request at 2,000 characters or 350 words after collapsing whitespace", () => {
    expect(translateCaps.isTooLong("a".repeat(2000))).toBe(false);
    expect(translateCaps.isTooLong("a".repeat(2001))).toBe(true);
    expect(translateCaps.isTooLong(`${"a".repeat(1999)}\n\n\n`)).toBe(false);
    expect(translateCaps.isTooLong(Array(351).fill("w").join(" "))).toBe(true);
    expect(translateCaps.isTooLong(Array(350).fill("w").join(" "))).toBe(false);
  });
});

describe("calls", () => {
  it("keys requests by canonical JSON, whatever the key order", () => {
    expect(canonicalJson({ b: 1, a: { d: [1, { z: 1, y: 2 }], c: undefined } })).toBe('{"a":{"d":[1,{"y":2,"z":1}]},"b":1}');
  });

  it("makes one call for two identical requests in flight, and a new one after it settles", async () => {
    let release!: (r: TranslateResult) => void;
    const post = vi.fn(() => new Promise<TranslateResult>((resolve) => (release = resolve)));
    setTranslateDeps({ post });
    const first = sharedTranslate(request);
    const second = sharedTranslate({ variants: 3, request_type: "word", target_language: "en", source_language: "es", text: "casa" });
    expect(post).toHaveBeenCalledTimes(1);
    release(answer("house"));
    await expect(second).resolves.toEqual(await first);
    post.mockResolvedValueOnce(answer("home"));
    await expect(sharedTranslate(request)).resolves.toMatchObject({ variants: [{ text: "home" }] });
    expect(post).toHaveBeenCalledTimes(2);
  });

  it.each([
    ["a busy server once", 409, "CONCURRENT_UPDATE", 0.25, 2, 500],
    ["another conflict", 409, "REVISION_CONFLICT", 0.5, 1, null],
    ["a server error", 503, "CONCURRENT_UPDATE", 0.5, 1, null],
  ] as const)("retries %s: status %i %s", async (_name, status, code, random, calls, waited) => {
    const refusal = new ApiError("refused", status, { error: { code, message: "x" } });
    const post = vi.fn().mockRejectedValueOnce(refusal).mockResolvedValueOnce(answer("house"));
    const sleep = vi.fn(async (_ms: number) => {});
    setTranslateDeps({ post, sleep, random: () => random });
    const result = sharedTranslate(request);
    if (calls === 2) await expect(result).resolves.toMatchObject({ variants: [{ text: "house" }] });
    else await expect(result).rejects.toBe(refusal);
    expect(post).toHaveBeenCalledTimes(calls);
    expect(sleep.mock.calls.map((c) => c[0])).toEqual(waited === null ? [] : [waited]);
  });

  it("answers from the cache for 60 seconds", async () => {
    vi.useFakeTimers();
    try {
      const post = vi.fn(async () => answer("house"));
      setTranslateDeps({ post });
      const queryClient = new QueryClient();
      await cachedTranslate(queryClient, request);
      vi.advanceTimersByTime(59_000);
      await cachedTranslate(queryClient, request);
      expect(post).toHaveBeenCalledTimes(1);
      vi.advanceTimersByTime(2_000);
      await cachedTranslate(queryClient, request);
      expect(post).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
