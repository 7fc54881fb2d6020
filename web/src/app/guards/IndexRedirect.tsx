// The landing choice of "/": the last document the user worked on, else the first
// page that is switched on.
import { useEffect, useState } from "react";
import { Navigate } from "react-router";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { UnderConstruction } from "../../core/flags/UnderConstruction.tsx";
import { findLastOwnDocument } from "../deps.ts";
import { takeLandingLookup } from "../bootstrap/prefetch.ts";
import { FullscreenLoader } from "../screens/FullscreenLoader.tsx";

export const LAST_DOCUMENT_WAIT_MS = 2_500;

const LANDING_PAGES = [
  ["cowriter", "/cowriter"],
  ["documents", "/documents"],
  ["knowledge_base", "/library"],
  ["notes", "/notes"],
] as const;

// The last-document lookup runs only on the first showing since the page loaded.
let lookedUp = false;

export function resetIndexRedirectForTests(): void {
  lookedUp = false;
}

export function IndexRedirect() {
  const flags = useModuleFlags();
  const [lookup, setLookup] = useState<{ done: boolean; documentId: string | null }>(() => ({
    done: lookedUp || flags.documents === "off",
    documentId: null,
  }));

  useEffect(() => {
    if (lookup.done) return;
    lookedUp = true;
    let cancelled = false;
    const controller = new AbortController();
    const finish = (documentId: string | null) => {
      if (cancelled) return;
      cancelled = true;
      setLookup({ done: true, documentId });
    };
    const timer = setTimeout(() => finish(null), LAST_DOCUMENT_WAIT_MS);
    // The lookup the start began as soon as the session was known, else one now.
    (takeLandingLookup() ?? findLastOwnDocument(controller.signal)).then(
      (document) => finish(document?.id ?? null),
      () => finish(null),
    );
    return () => {
      cancelled = true;
      clearTimeout(timer);
      controller.abort();
    };
    // Runs once per mount; later flag changes do not restart the lookup.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  if (!lookup.done) return <FullscreenLoader />;
  if (lookup.documentId) return <Navigate to={`/documents/${encodeURIComponent(lookup.documentId)}`} replace />;
  const landing = LANDING_PAGES.find(([flag]) => flags[flag] !== "off");
  if (landing) return <Navigate to={landing[1]} replace />;
  return <UnderConstruction />;
}
