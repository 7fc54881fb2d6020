// What a feature tells the API client about its own server paths, instead of the
// client knowing every feature: which POSTs spend the writer's quota (a success makes
// the quota views stale) and which 401 answers belong to a share's own password rather
// than to the session (they must not start a session refresh).

export interface ShareAuthRule {
  /** Matched against the call's path, without the query. */
  path: RegExp;
  /** The answer's `error.code` values that mean the share's password or session. */
  codes: readonly string[];
}

export interface ApiPathRules {
  /** "/v1/translate": a POST to it or below it is metered. */
  metered?: readonly string[];
  shareAuth?: readonly ShareAuthRule[];
}

export interface PathRules {
  isMeteredPost(method: string, path: string): boolean;
  isShareAuthFailure(path: string, body: unknown): boolean;
}

function pathOnly(path: string): string {
  const q = path.search(/[?#]/);
  return q < 0 ? path : path.slice(0, q);
}

/** The path as the server sees it: no origin, no query, under "/v1". */
export function serverPath(path: string): string {
  const clean = pathOnly(path.replace(/^https?:\/\/[^/]+/i, ""));
  return clean.startsWith("/v1/") ? clean : "/v1" + (clean.startsWith("/") ? clean : "/" + clean);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null;
}

export function pathRules(all: () => readonly ApiPathRules[]): PathRules {
  return {
    isMeteredPost(method, path) {
      if (method !== "POST") return false;
      const clean = serverPath(path);
      return all().some((r) => (r.metered ?? []).some((p) => clean === p || clean.startsWith(p + "/")));
    },
    isShareAuthFailure(path, body) {
      const inner = isObject(body) ? body.error : null;
      const code = isObject(inner) ? inner.code : null;
      if (typeof code !== "string") return false;
      const clean = pathOnly(path);
      return all().some((r) => (r.shareAuth ?? []).some((rule) => rule.path.test(clean) && rule.codes.includes(code)));
    },
  };
}

const registered: ApiPathRules[] = [];

/** Called once at start-up with every feature's rules. */
export function registerApiPathRules(rules: readonly ApiPathRules[]): void {
  registered.push(...rules);
}

/** The rules the features registered. */
export const registeredPathRules = pathRules(() => registered);
