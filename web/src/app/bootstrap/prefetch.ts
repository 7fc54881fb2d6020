// Before the first render, start loading the code that the address at load will need.
import { isCompactViewport } from "../../core/flags/onboardingRules.ts";
import { AppLayoutPage, routePage } from "../routes.tsx";

const PUBLIC_PREFIXES = [
  "login", "register", "sign-in", "signin", "sign-up", "signup", "forgot-password", "legacy", "auth", "invite",
  "share", "dataroom", "verify", "roadmap", "beta", "overlay-auth", "offer", "checkout", "r",
];

export function isPublicPath(pathname: string): boolean {
  const rest = pathname.replace(/^\/+/, "");
  return PUBLIC_PREFIXES.some((prefix) => rest === prefix || rest.startsWith(prefix + "/"));
}

export function isDocumentPath(pathname: string): boolean {
  const match = pathname.match(/^\/documents\/([^/]+)$/);
  return match !== null && match[1] !== "new" && !match[1]!.startsWith(":");
}

/** Which page code to start loading for the address at load. */
export function prefetchPlan(pathname: string, compact: boolean): Array<"layout" | "workspace" | "onboarding"> {
  const plan: Array<"layout" | "workspace" | "onboarding"> = [];
  if (pathname !== "/onboarding" && !isPublicPath(pathname)) {
    plan.push("layout");
    if (isDocumentPath(pathname)) plan.push("workspace");
  }
  if ((pathname === "/auth/callback" || pathname === "/onboarding") && !compact) plan.push("onboarding");
  return plan;
}

export function prefetchBeforeRender(pathname = window.location.pathname): void {
  const targets = { layout: AppLayoutPage, workspace: routePage("/documents/:documentId"), onboarding: routePage("/onboarding") };
  for (const name of prefetchPlan(pathname, isCompactViewport())) {
    try {
      targets[name]?.preload();
    } catch {
      // A prefetch is only a head start.
    }
  }
}
