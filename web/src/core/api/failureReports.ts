// Which failed calls reach error reporting, and how. Network failures arrive in bursts
// (a laptop lid, a flaky train), so they are gathered for 2 s and sent as one report.
// Every URL is redacted before a report is composed.
import { redactAll } from "../analytics/redact.ts";
import type { ReportContext } from "../analytics/errorReporting.ts";

export interface FailedCall {
  method: string;
  url: string;
  path: string;
  status: number;
  message: string;
  code: string | null;
  timedOut: boolean;
}

export interface ReportDeps {
  capture(error: Error, context: ReportContext): void;
  isOffline(): boolean;
  setTimer(fn: () => void, ms: number): unknown;
}

const QUIET_GETS = ["/v1/config/runtime", "/v1/config/modules", "/v1/notifications"];
const QUIET_POSTS = ["/grammar/fix-applied", "/analytics/offer-view", "/analytics/paste"];
const DEGRADED_SCAN_CODES = ["GRAMMAR_SCAN_DEADLINE_EXCEEDED", "GRAMMAR_PROVIDER_UNAVAILABLE"];

export function isQuietCall(method: string, path: string, status: number): boolean {
  const clean = path.split("?")[0]!;
  if (method === "GET" && status === 0) return QUIET_GETS.some((p) => clean === p || clean.endsWith(p));
  if (method === "POST") return QUIET_POSTS.some((p) => clean.endsWith(p));
  return false;
}

export function createFailureReporter(deps: ReportDeps) {
  let pending: Array<{ method: string; url: string; message: string }> = [];
  let timerSet = false;

  function flush(): void {
    timerSet = false;
    const batch = pending;
    pending = [];
    if (batch.length === 0 || deps.isOffline()) return;
    if (batch.length === 1) {
      const one = batch[0]!;
      deps.capture(new Error(`API network ${one.method} ${one.url}: ${one.message}`), {
        tags: { http_status: "0", http_method: one.method },
      });
      return;
    }
    deps.capture(new Error(`API network: ${batch.length} requests failed together`), {
      level: "warning",
      fingerprint: ["api-network-batch"],
      tags: { http_status: "0", api_network_batch: String(batch.length) },
      extra: { requests: batch.map((b) => `${b.method} ${b.url}`) },
    });
  }

  return function report(call: FailedCall): void {
    if (isQuietCall(call.method, call.path, call.status)) return;
    const url = redactAll(call.url);
    const message = redactAll(call.message);
    const isScan = call.method === "POST" && call.path.split("?")[0]!.endsWith("/grammar/scan");
    const degradedCode = call.status === 503 && call.code && DEGRADED_SCAN_CODES.includes(call.code) ? call.code : null;
    if (isScan && (call.timedOut || degradedCode)) {
      const statusText = call.timedOut ? "network" : String(call.status);
      deps.capture(new Error(`API ${statusText} ${call.method} ${url}: ${message}`), {
        level: "warning",
        fingerprint: ["grammar-scan-degraded", call.timedOut ? "timeout" : degradedCode!],
        tags: { api_timeout: call.timedOut ? "1" : "0" },
      });
      return;
    }
    if (call.status === 0) {
      pending.push({ method: call.method, url, message });
      if (!timerSet) {
        timerSet = true;
        deps.setTimer(flush, 2_000);
      }
      return;
    }
    if (call.status >= 500) {
      deps.capture(new Error(`API ${call.status} ${call.method} ${url}: ${message}`), {
        tags: { http_status: String(call.status), http_method: call.method },
        extra: { url, message },
      });
    }
  };
}
