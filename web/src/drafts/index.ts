// The draft wizard: the server writes a first draft into an empty document.
export { DraftWizard } from "./DraftWizard.tsx";
