// What other areas may use of the documents area.
export { DocumentLoader } from "./DocumentPage.tsx";
export { WorkspaceRoutePage } from "./workspace/WorkspaceSlot.tsx";
