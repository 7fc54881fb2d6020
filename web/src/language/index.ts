// What other areas may use of the language tools.
import { lazy } from "react";

export { grammarPlainTextMap, type PlainTextMap, type PlainSegment } from "./grammar/grammarPlainTextMap.ts";
export { grammarScanStore } from "./grammar/grammarScanStore.ts";
export { useDocumentScorecard, type Scorecard } from "./grammar/scorecard.ts";

/** The inspector's Readability tab; loads when first shown. */
export const ReadabilityTab = lazy(() => import("./readability/ReadabilityTab.tsx"));
