// Where to send the user after onboarding: only a fresh document path or one of the two
// "new document" intents, so a query parameter can never point the app elsewhere.

export const POST_ONBOARDING_RETURN_KEY = "kestro.post_onboarding_return";
const VALID_FOR_MS = 60 * 60 * 1000;
const NEW_DOCUMENT_PATHS = ["/documents/new?intent=certificate", "/documents/new?intent=write"];
const DOCUMENT_PATH = /^\/documents\/[A-Za-z0-9_-]{1,128}$/;

export function isPostOnboardingPath(path: string): boolean {
  return NEW_DOCUMENT_PATHS.includes(path) || (DOCUMENT_PATH.test(path) && path !== "/documents/new");
}

function storage(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function writePostOnboardingReturn(path: string, now = Date.now()): void {
  if (!isPostOnboardingPath(path)) return;
  try {
    storage()?.setItem(POST_ONBOARDING_RETURN_KEY, JSON.stringify({ path, ts: now }));
  } catch {
    // Without storage the user simply lands on the default page after onboarding.
  }
}

export function readPostOnboardingReturn(now = Date.now()): string | null {
  try {
    const raw = storage()?.getItem(POST_ONBOARDING_RETURN_KEY);
    if (!raw) return null;
    const record = JSON.parse(raw) as { path?: unknown; ts?: unknown };
    if (typeof record.path !== "string" || typeof record.ts !== "number") return null;
    if (now - record.ts > VALID_FOR_MS || record.ts > now) return null;
    return isPostOnboardingPath(record.path) ? record.path : null;
  } catch {
    return null;
  }
}

/** At start: a `return_to` or `redirect` query parameter naming a "new document" intent is kept. */
export function captureReturnTo(search: string, now = Date.now()): void {
  const params = new URLSearchParams(search);
  for (const name of ["return_to", "redirect"]) {
    const value = params.get(name)?.trim();
    if (value && NEW_DOCUMENT_PATHS.includes(value)) {
      writePostOnboardingReturn(value, now);
      return;
    }
  }
}

export function clearPostOnboardingReturn(): void {
  try {
    storage()?.removeItem(POST_ONBOARDING_RETURN_KEY);
  } catch {
    // Nothing stored then.
  }
}
