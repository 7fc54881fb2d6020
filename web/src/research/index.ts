// What other areas use of the source library.
export {
  citeSource,
  findPassages,
  hasFile,
  isAnswerable,
  isReadable,
  listSources,
  retrySource,
  sourcesKey,
  type CitedRecord,
  type Passage,
  type PassagesAnswer,
  type ResearchSource,
  type SourceFilter,
} from "./researchApi.ts";
