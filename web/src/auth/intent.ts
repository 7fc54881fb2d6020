// Where sign-in continues: the page the guard came from, a safe "redirect", or the
// plan or pack the visitor was about to buy.
import { safeRedirectPath } from "./redirect.ts";

export interface LoginQuery {
  plan: string | null;
  cycle: string | null;
  pack: string | null;
  source: string | null;
  returnTo: string | null;
  checkout: boolean;
  redirect: string | null;
  error: string | null;
}

export function readLoginQuery(search: string): LoginQuery {
  const q = new URLSearchParams(search);
  return {
    plan: q.get("plan"),
    cycle: q.get("cycle"),
    pack: q.get("pack"),
    source: q.get("source") ?? q.get("utm_source"),
    returnTo: safeRedirectPath(q.get("return_to")),
    checkout: q.get("checkout") === "1",
    redirect: safeRedirectPath(q.get("redirect")),
    error: q.get("error"),
  };
}

function withQuery(path: string, params: Record<string, string | null>): string {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(params)) if (v) q.set(k, v);
  const text = q.toString();
  return text ? `${path}?${text}` : path;
}

export function intentTarget(query: LoginQuery): string | null {
  if (query.plan) {
    return withQuery(query.checkout ? "/checkout" : "/billing", { plan: query.plan, cycle: query.cycle, source: query.source });
  }
  if (query.pack) return withQuery("/billing", { pack: query.pack, source: query.source });
  return query.returnTo;
}

export function destinationAfterSignIn(query: LoginQuery, from: unknown): string | null {
  const fromPath =
    typeof from === "object" && from !== null
      ? safeRedirectPath(
          String((from as { pathname?: unknown }).pathname ?? "") +
            String((from as { search?: unknown }).search ?? "") +
            String((from as { hash?: unknown }).hash ?? ""),
        )
      : safeRedirectPath(from);
  return fromPath ?? query.redirect ?? intentTarget(query);
}

/** The query the "Sign up" link carries along. */
export function signUpQuery(query: LoginQuery, destination: string | null): string {
  const intent: Record<string, string | null> = {
    plan: query.plan,
    cycle: query.cycle,
    pack: query.pack,
    source: query.source,
    return_to: query.returnTo,
    checkout: query.checkout ? "1" : null,
  };
  if (Object.values(intent).some(Boolean)) return withQuery("", intent);
  if (destination?.startsWith("/billing")) return destination.slice("/billing".length);
  if (destination?.startsWith("/overlay-auth")) return withQuery("", { return_to: destination });
  return "";
}
