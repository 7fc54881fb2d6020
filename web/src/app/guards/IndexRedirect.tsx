// The landing choice of "/": a document just made from a marketing hand-off, else the
// last document the user worked on, else the first page that is switched on and built.
import { useEffect, useState } from "react";
import { Navigate } from "react-router";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { UnderConstruction } from "../../core/flags/UnderConstruction.tsx";
import { applyPendingHandoff, findLastOwnDocument } from "../deps.ts";
import { features } from "../features.ts";
import { FullscreenLoader } from "../screens/FullscreenLoader.tsx";

export const LAST_DOCUMENT_WAIT_MS = 2_500;

const LANDING_PAGES = [
  ["cowriter", "/cowriter"],
  ["documents", "/documents"],
  ["knowledge_base", "/library"],
  ["notes", "/notes"],
] as const;

/** Whether a page's code exists: a landing page that is not built yet is never chosen. */
function isBuilt(path: string): boolean {
  return features.some((feature) => (feature.routes ?? []).some((route) => route.path === path && "page" in route));
}

// The last-document lookup runs only on the first showing since the page loaded.
let lookedUp = false;

export function resetIndexRedirectForTests(): void {
  lookedUp = false;
}

export function IndexRedirect() {
  const flags = useModuleFlags();
  const [lookup, setLookup] = useState<{ done: boolean; path: string | null }>(() => ({
    done: lookedUp || flags.documents === "off",
    path: null,
  }));

  useEffect(() => {
    if (lookup.done) return;
    lookedUp = true;
    let cancelled = false;
    const controller = new AbortController();
    const finish = (path: string | null) => {
      if (cancelled) return;
      cancelled = true;
      setLookup({ done: true, path });
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A hand-off waits for its document however long the create takes; the lookup does not.
    void applyPendingHandoff().then((handedOff) => {
      if (handedOff) return finish(handedOff);
      if (cancelled) return;
      timer = setTimeout(() => finish(null), LAST_DOCUMENT_WAIT_MS);
      findLastOwnDocument(controller.signal).then(
        (document) => finish(document ? `/documents/${encodeURIComponent(document.id)}` : null),
        () => finish(null),
      );
    });
    return () => {
      cancelled = true;
      clearTimeout(timer);
      controller.abort();
    };
    // Runs once per mount; later flag changes do not restart the lookup.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (!lookup.done) return <FullscreenLoader />;
  if (lookup.path) return <Navigate to={lookup.path} replace />;
  const landing = LANDING_PAGES.find(([flag, path]) => flags[flag] !== "off" && isBuilt(path));
  if (landing) return <Navigate to={landing[1]} replace />;
  return <UnderConstruction />;
}
