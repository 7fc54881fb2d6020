// Where the front end finds the server. One rule for every way the app is served:
// - a build setting (VITE_KESTRO_API_BASE) wins;
// - a page served over http(s) talks to its own origin (the stand-in, or the real
//   host, serves the app and the API together);
// - the desktop shell serves the app from its own scheme (kestro-app://app), which has
//   no API behind it, so it talks to the local server on loopback.
// The identity service follows the same rule under "/auth/v1".
export const DESKTOP_DEFAULT_API_ORIGIN = "http://127.0.0.1:8787";

export interface PageLocation {
  protocol: string;
  origin: string;
}

function trimOneSlash(text: string): string {
  return text.endsWith("/") ? text.slice(0, -1) : text;
}

export function resolveApiBase(setting: string | undefined, page: PageLocation): string {
  const configured = setting?.trim();
  if (configured) return trimOneSlash(configured);
  if (page.protocol === "http:" || page.protocol === "https:") return page.origin;
  return DESKTOP_DEFAULT_API_ORIGIN;
}

/** The API base without a trailing "/v1": the server's root. */
export function apiRootOf(base: string): string {
  const trimmed = trimOneSlash(base);
  return trimmed.endsWith("/v1") ? trimmed.slice(0, -3) : trimmed;
}

/** Joins base and path; a base that already ends in "/v1" never yields "/v1/v1/...". */
export function joinApiUrl(base: string, path: string): string {
  if (/^https?:\/\//i.test(path)) return path;
  const cleanBase = trimOneSlash(base);
  let cleanPath = path.startsWith("/") ? path : "/" + path;
  if (cleanBase.endsWith("/v1") && (cleanPath.startsWith("/v1/") || cleanPath === "/v1")) {
    cleanPath = cleanPath.slice(3) || "/";
  }
  return cleanBase + cleanPath;
}

/** Identity service URL: the identity base with one trailing "/" plus "auth/v1". */
export function resolveIdentityUrl(setting: string | undefined, apiBase: string): string {
  const configured = setting?.trim();
  const base = configured ? configured : apiRootOf(apiBase);
  return (base.endsWith("/") ? base : base + "/") + "auth/v1";
}

function pageLocation(): PageLocation {
  if (typeof window === "undefined") return { protocol: "http:", origin: DESKTOP_DEFAULT_API_ORIGIN };
  return { protocol: window.location.protocol, origin: window.location.origin };
}

const env = import.meta.env as Record<string, string | undefined>;

export const API_BASE = resolveApiBase(env.VITE_KESTRO_API_BASE, pageLocation());
export const API_ROOT = apiRootOf(API_BASE);
export const IDENTITY_URL = resolveIdentityUrl(env.VITE_KESTRO_IDENTITY_BASE, API_BASE);
// A JWT-shaped public key with role "anon", the one the local stand-in accepts. The
// anonymous key is public by design (every browser holds it), so a default is safe.
const STAND_IN_ANON_KEY =
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb2xlIjoiYW5vbiIsImlzcyI6Imtlc3Ryby1zdGFuZC1pbiJ9.c3RhbmQtaW4tYW5vbi1rZXk";

/** The identity service's public anonymous key (a build setting). */
export const IDENTITY_ANON_KEY = env.VITE_KESTRO_IDENTITY_ANON_KEY?.trim() || STAND_IN_ANON_KEY;
