// Citation nodes and the bibliography in the editor: commands, materialisation, markers.
export { CitationCommands, nodeLocator, updatedAttrs, type CitationUpdate, type RenderedForms } from "./citationCommands.ts";
export { findCitationMatches, materializeInto, type CitationMarker, type CitationMatch } from "./materialize.ts";
export { citationMarkersFor, citationMarkersStore, materializeTextCitations } from "./citationMarkers.ts";
export { bibliographyLockStore, appendReference, placeholderList, PLACEHOLDER_LINES } from "./bibliographyView.ts";
export { hasReferenceHeading, referencesSections } from "./referencesSection.ts";
export {
  citationPickerStore,
  closeCitationPicker,
  openCitationPicker,
  openCitationPickerForEdit,
  setCitationsActiveTab,
  type CitationEditTarget,
  type CitationPickerPrefill,
  type CitationsTab,
} from "./citationPickerStore.ts";
export { citationPlacement, type Placement } from "./placement.ts";
