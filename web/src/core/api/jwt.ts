// Reading (never checking) the claims of a JWT: the server checks signatures; the
// front end only needs to know when a token runs out and whose it is.
function base64UrlDecode(part: string): string {
  const b64 = part.replace(/-/g, "+").replace(/_/g, "/");
  const padded = b64 + "=".repeat((4 - (b64.length % 4)) % 4);
  const binary = atob(padded);
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

export function jwtClaims(token: string): Record<string, unknown> | null {
  const parts = token.split(".");
  if (parts.length !== 3 || !parts[1]) return null;
  try {
    const payload: unknown = JSON.parse(base64UrlDecode(parts[1]));
    return typeof payload === "object" && payload !== null && !Array.isArray(payload)
      ? (payload as Record<string, unknown>)
      : null;
  } catch {
    return null;
  }
}

/** Seconds until the token's `exp`; null when that cannot be read. */
export function tokenTimeLeft(token: string, nowMs: number = Date.now()): number | null {
  const claims = jwtClaims(token);
  const exp = claims?.exp;
  if (typeof exp !== "number" || !Number.isFinite(exp)) return null;
  return exp - nowMs / 1000;
}

export function tokenSubject(token: string): string | null {
  const sub = jwtClaims(token)?.sub;
  return typeof sub === "string" && sub ? sub : null;
}
