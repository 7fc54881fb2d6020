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
