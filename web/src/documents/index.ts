// What other areas may use of the documents area.
export { DocumentLoader } from "./DocumentPage.tsx";
export { WorkspaceRoutePage } from "./workspace/WorkspaceSlot.tsx";
// "Move to folder" for any document menu: the entries inside a menu, or a button of its own.
export { MoveToFolderButton, MoveToFolderItems, type MoveTargetsProps } from "../core/documents/MoveToFolderMenu.tsx";
export { moveDocuments, useMoveDocuments } from "../core/documents/listCache.ts";
// The documents home's sort menu, view toggle and project chips, for other lists of the dashboard.
export { SortDropdown, ViewToggle, type HomeView } from "./home/HomeToolbar.tsx";
export { readHomeState, type HomeState } from "./home/homeState.ts";
export { DocumentChips, useDocumentChips } from "./home/homeChips.tsx";
// Importing a Word, text or Markdown file as a new document, then opening it.
export { pickDocx, useWordImport } from "./home/useWordImport.ts";
