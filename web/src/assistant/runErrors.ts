// Texts of failed assistant runs: what a refused message POST turns into, and how a
// stored run error is shown to the writer.
import { t } from "../core/i18n/t.ts";

export const SESSION_GONE_TEXT = "Session is no longer available — start a new one.";
export const RUN_GONE_TEXT = "Run is no longer available.";
export const RUN_CONFLICT_TEXT = "Another run just finished in this session — please resend.";
export const EMAIL_NOT_VERIFIED = "EMAIL_NOT_VERIFIED";

const GENERIC_HTTP_NAMES = new Set([
  "BAD_REQUEST", "UNAUTHORIZED", "PAYMENT_REQUIRED", "FORBIDDEN", "NOT_FOUND", "METHOD_NOT_ALLOWED",
  "NOT_ACCEPTABLE", "PROXY_AUTHENTICATION_REQUIRED", "REQUEST_TIMEOUT", "CONFLICT", "GONE", "LENGTH_REQUIRED",
  "PRECONDITION_FAILED", "PAYLOAD_TOO_LARGE", "URI_TOO_LONG", "UNSUPPORTED_MEDIA_TYPE",
  "REQUESTED_RANGE_NOT_SATISFIABLE", "EXPECTATION_FAILED", "I_AM_A_TEAPOT", "MISDIRECTED",
  "UNPROCESSABLE_ENTITY", "LOCKED", "FAILED_DEPENDENCY", "PRECONDITION_REQUIRED", "TOO_MANY_REQUESTS",
  "UNRECOVERABLE_ERROR", "INTERNAL_SERVER_ERROR", "NOT_IMPLEMENTED", "BAD_GATEWAY", "SERVICE_UNAVAILABLE",
  "GATEWAY_TIMEOUT", "HTTP_VERSION_NOT_SUPPORTED", "INSUFFICIENT_STORAGE", "LOOP_DETECTED",
]);

// "Not Found", "Payment Required": a framework's status title rather than a real code.
const TITLE_CASE_PHRASE = /^[A-Z][a-z]+( [A-Z][a-z]+)*$/;

export interface RunErrorEvent {
  type: "error";
  message: string;
  status?: number;
  code?: string;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

/** Code and message of an error body in any of the server's shapes. */
export function readErrorBody(body: unknown): { code: string | null; message: string | null } {
  if (!isObject(body)) return { code: null, message: null };
  const inner = body.error;
  let code: string | null = null;
  if (isObject(inner) && typeof inner.code === "string") code = inner.code;
  else if (typeof inner === "string") code = inner;
  else if (typeof body.code === "string") code = body.code;
  const rawMessage = isObject(inner) && inner.message !== undefined ? inner.message : body.message;
  let message: string | null = null;
  if (typeof rawMessage === "string" && rawMessage !== "") message = rawMessage;
  else if (Array.isArray(rawMessage)) message = rawMessage.map(String).join(", ");
  return { code, message: message ?? code };
}

/** The "error" event for a message POST that was not answered with a stream. */
export async function messageFailureEvent(response: Response): Promise<RunErrorEvent> {
  const status = response.status;
  if (status === 404) return { type: "error", message: SESSION_GONE_TEXT, status };
  let body: unknown = null;
  try {
    const text = await response.text();
    try {
      body = JSON.parse(text);
    } catch {
      body = text ? { message: text } : null;
    }
  } catch {
    body = null;
  }
  let { code, message } = readErrorBody(body);
  if (code === EMAIL_NOT_VERIFIED || status === 412) {
    code = code ?? EMAIL_NOT_VERIFIED;
    message = t("cowriter.panel.error.email_not_verified");
    return { type: "error", message, status, code };
  }
  const meaningful = message && !(code && (GENERIC_HTTP_NAMES.has(code) || TITLE_CASE_PHRASE.test(code)));
  let text: string;
  if (meaningful) text = message!;
  else if (status === 400) text = t("cowriter.panel.error.request_rejected");
  else if (status === 429) text = t("cowriter.panel.error.rate_limit");
  else text = t("cowriter.panel.error.send_failed", { status });
  return code ? { type: "error", message: text, status, code } : { type: "error", message: text, status };
}

const DISPLAY_RULES: Array<[RegExp, () => string | null]> = [
  [/session not found/i, () => t("cowriter.panel.error.session_expired")],
  [/no longer available/i, () => null],
  [/rate limit/i, () => t("cowriter.panel.error.rate_limit")],
  [/access denied|forbidden/i, () => t("cowriter.panel.error.access_denied")],
  [/feature[ _]not[ _]available|not available on the current plan/i, () => t("cowriter.panel.error.feature_not_available")],
  [/today['’]s ai usage limit|daily[ _]ai[ _]cap/i, () => t("cowriter.panel.error.daily_cap")],
  [/quota|exceeded/i, () => t("cowriter.panel.error.quota_exceeded")],
  [/email[ _]not[ _]verified|confirm your email|412/i, () => t("cowriter.panel.error.email_not_verified")],
  [/timeout|timed out|network/i, () => t("cowriter.panel.error.timeout")],
  [/stream interrupted/i, () => t("cowriter.panel.error.stream_interrupted")],
];

/** How a stored run error reads to the writer; the first matching rule wins. */
export function runErrorDisplayText(error: string): string {
  for (const [pattern, text] of DISPLAY_RULES) if (pattern.test(error)) return text() ?? error;
  return error;
}

/** Quota and plan failures (not rate limits) also refresh the quota overview. */
export function isQuotaOrPlanError(error: string): boolean {
  return /quota[ _]exceeded|feature[ _]not[ _]available|not available on the current plan/i.test(error);
}
