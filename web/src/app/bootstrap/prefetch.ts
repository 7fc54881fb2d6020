// Start loading what the first screen will need as soon as it is known: before the first
// render what the address alone decides, and the rest once the session restore knows
// whether there is a session. A signed-in start at "/" lands on the last document: its
// lookup, the workspace code and the document itself start then, side by side, instead
// of one after another behind the signed-in layout's first render.
import { isCompactViewport } from "../../core/flags/onboardingRules.ts";
import { documentDetailQuery } from "../../core/documents/documentsApi.ts";
import { onAuthRestore } from "../../core/session/runAuthBootstrap.ts";
import { appQueryClient, findLastOwnDocument } from "../deps.ts";
import { AppLayoutPage, routePage } from "../routes.tsx";

const PUBLIC_PREFIXES = [
  "login", "register", "sign-in", "signin", "sign-up", "signup", "forgot-password", "legacy", "auth", "invite",
  "share", "dataroom", "verify", "roadmap", "beta", "overlay-auth", "offer", "checkout", "r",
];

export function isPublicPath(pathname: string): boolean {
  const rest = pathname.replace(/^\/+/, "");
  return PUBLIC_PREFIXES.some((prefix) => rest === prefix || rest.startsWith(prefix + "/"));
}

function documentIdOf(pathname: string): string | null {
  const match = pathname.match(/^\/documents\/([^/]+)$/);
  return match !== null && match[1] !== "new" && !match[1]!.startsWith(":") ? decodeURIComponent(match[1]!) : null;
}

export function isDocumentPath(pathname: string): boolean {
  return documentIdOf(pathname) !== null;
}

type Prefetch = "layout" | "workspace" | "onboarding" | "signin" | "landing";

/**
 * Which page code to start loading for the address at load: `session` is null before
 * the restore has answered, then whether a session was found. The signed-in code waits
 * for a session (a signed-out start would only compete with its sign-in page for the
 * page's one thread); "landing" is the last-document lookup of "/".
 */
export function prefetchPlan(pathname: string, compact: boolean, session: boolean | null): Prefetch[] {
  const plan: Prefetch[] = [];
  if (session === null) {
    if ((pathname === "/auth/callback" || pathname === "/onboarding") && !compact) plan.push("onboarding");
    return plan;
  }
  if (pathname === "/onboarding" || isPublicPath(pathname)) return plan;
  if (!session) return ["signin"];
  plan.push("layout");
  if (isDocumentPath(pathname)) plan.push("workspace");
  if (pathname === "/") plan.push("landing");
  return plan;
}

let landing: Promise<{ id: string } | null> | null = null;

/**
 * The last document of a signed-in start at "/", looked up once; its code and its text
 * start loading as soon as it is known.
 */
function startLandingLookup(): void {
  landing ??= findLastOwnDocument(new AbortController().signal).then((document) => {
    if (document) startDocument(document.id);
    return document;
  });
  landing.catch(() => undefined);
}

/** The lookup started at load, handed to the first showing of "/" (null when none was started). */
export function takeLandingLookup(): Promise<{ id: string } | null> | null {
  const pending = landing;
  landing = null;
  return pending;
}

function startDocument(documentId: string): void {
  routePage("/documents/:documentId")?.preload();
  void appQueryClient.prefetchQuery(documentDetailQuery(documentId));
}

function run(plan: Prefetch[], pathname: string): void {
  for (const name of plan) {
    try {
      if (name === "layout") AppLayoutPage.preload();
      else if (name === "workspace") startDocument(documentIdOf(pathname)!);
      else if (name === "onboarding") routePage("/onboarding")?.preload();
      else if (name === "signin") routePage("/login")?.preload();
      else startLandingLookup();
    } catch {
      // A prefetch is only a head start.
    }
  }
}

export function prefetchBeforeRender(pathname = window.location.pathname): void {
  const compact = isCompactViewport();
  run(prefetchPlan(pathname, compact, null), pathname);
  // The address the page was loaded at: a redirect meanwhile does not change what it needs.
  const stop = onAuthRestore(({ signedIn }) => {
    stop();
    run(prefetchPlan(pathname, compact, signedIn), pathname);
  });
}
