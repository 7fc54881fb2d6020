// Where the writer may be sent to connect Mendeley: the provider's sign-in over https,
// or a loopback address (a local stand-in of the provider). Anything else is refused.
export function isAllowedAuthUrl(value: string): boolean {
  try {
    const url = new URL(value);
    if (url.protocol === "https:") return true;
    return url.protocol === "http:" && ["127.0.0.1", "localhost", "[::1]"].includes(url.hostname);
  } catch {
    return false;
  }
}

const STORAGE_PREFIX = "kestro.mendeley.completed.";
const completedHere = new Set<string>();

/**
 * Marks a Mendeley return state as handled; false when it already was (a reload, a
 * second tab, the route rendering twice), so each return completes once.
 */
export function claimMendeleyState(state: string): boolean {
  if (completedHere.has(state)) return false;
  completedHere.add(state);
  try {
    if (sessionStorage.getItem(STORAGE_PREFIX + state)) return false;
    sessionStorage.setItem(STORAGE_PREFIX + state, "1");
  } catch {
    // Storage refused: this page's memory still holds the claim.
  }
  return true;
}
