// The one error type of failed server calls. Callers branch on `status` and on the
// code inside the failure envelope (`apiErrorCode`).
export interface ApiErrorBody {
  error?: { code?: unknown; message?: unknown; details?: unknown } | string;
  [key: string]: unknown;
}

export class ApiError extends Error {
  override readonly name = "ApiError";
  constructor(
    message: string,
    /** HTTP status; 0 for transport failures, time-outs, cancellations and the gate's refusal. */
    readonly status: number,
    readonly body?: unknown,
    /** The "retry-after" response header as text. */
    readonly retryAfter?: string,
  ) {
    super(message);
  }
}

export function isApiError(value: unknown): value is ApiError {
  return value instanceof ApiError;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

export function apiErrorCode(value: unknown): string | null {
  if (!isApiError(value) || !isObject(value.body)) return null;
  const error = value.body.error;
  if (!isObject(error)) return null;
  return typeof error.code === "string" ? error.code : null;
}

/** The message inside the failure envelope, when there is one. */
export function apiErrorMessage(value: unknown): string | null {
  if (!isApiError(value) || !isObject(value.body)) return null;
  const error = value.body.error;
  if (!isObject(error)) return null;
  return typeof error.message === "string" ? error.message : null;
}

export function isRetryable(value: unknown): boolean {
  if (!isApiError(value)) return false;
  const s = value.status;
  return s === 0 || s === 408 || s === 429 || s >= 500;
}

export function isModuleDisabled(value: unknown): boolean {
  return isApiError(value) && value.status === 403 && apiErrorCode(value) === "MODULE_DISABLED";
}

export const API_UNREACHABLE = "API_UNREACHABLE";

/** The reachability gate's own refusal. */
export function gateRefusal(): ApiError {
  return new ApiError("API unreachable (gated)", 0, {
    error: { code: API_UNREACHABLE, message: "API is in cooldown after recent failure" },
  });
}

export function isGateRefusal(value: unknown): boolean {
  return isApiError(value) && value.status === 0 && apiErrorCode(value) === API_UNREACHABLE;
}
