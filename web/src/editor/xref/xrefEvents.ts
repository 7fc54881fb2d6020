// The page event that opens the cross-reference picker.
export const CROSSREF_OPEN = "kestro:crossref-open";

export function openCrossReferencePicker(): void {
  window.dispatchEvent(new CustomEvent(CROSSREF_OPEN));
}
