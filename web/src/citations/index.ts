// What other areas use of citations.
export { splitPersonName, type PersonName } from "./splitPersonName.ts";
export {
  createCitation,
  invalidateCitations,
  listCitations,
  citationSchema,
  type Citation,
  type CreateCitationBody,
  type PaperCandidate,
} from "./citationsApi.ts";
export { handleMendeleyReturn } from "./integrations/mendeleyReturn.ts";

import { lazy } from "react";
/** The settings section of reference managers, loaded when shown. */
export const IntegrationsSettingsSection = lazy(() => import("./integrations/IntegrationsSection.tsx"));
