import { describe, expect, it } from "vitest";
import { providerLine } from "./providerLine.ts";
import type { TranslateResult } from "./translateClient.ts";

describe("provider line", () => {
  it("names the router when the provider is unknown and adds the latency only when asked", () => {
    const t = (key: string, vars?: Record<string, string>) => `${key}:${JSON.stringify(vars ?? {})}`;
    const answer = { model_used: "m-1", _meta: { latency_ms: 123.6 } } as TranslateResult;
    expect(providerLine(answer, false, t)).toBe('translate.provider_line:{"provider":"router","model":"m-1"}');
    expect(providerLine({ ...answer, _meta: { provider: "p", latency_ms: 123.6 } }, true, t)).toBe(
      'translate.provider_line:{"provider":"p","model":"m-1"} · translate.latency_ms:{"ms":"124"}',
    );
  });
});
