// The line under a translation that names what served it, for accounts shown providers.
import type { TranslateResult } from "./translateClient.ts";

/** "via <provider> · <model>", with the time the provider took when latency figures are on. */
export function providerLine(answer: TranslateResult, latencyDebug: boolean, t: (key: string, vars?: Record<string, string>) => string): string {
  const line = t("translate.provider_line", { provider: answer._meta?.provider || "router", model: answer.model_used || "—" });
  const ms = answer._meta?.latency_ms;
  return latencyDebug && typeof ms === "number" ? `${line} · ${t("translate.latency_ms", { ms: String(Math.round(ms)) })}` : line;
}
