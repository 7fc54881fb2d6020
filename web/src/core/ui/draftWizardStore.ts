// The request to show the draft wizard, from the slash menu, the start panel or the
// page that creates a document for it.
import { create } from "zustand";
import { uiStore } from "./uiStore.ts";

interface DraftWizardRequest {
  draftWizardRequested: boolean;
  draftWizardDocumentId: string | null;
  requestDraftWizard: (documentId?: string) => void;
  clearDraftWizardRequest: (documentId?: string) => void;
  /** The document whose canvas shows the wizard now, so other start aids stand back. */
  draftWizardShownFor: string | null;
  setDraftWizardShown: (documentId: string, shown: boolean) => void;
}

export const draftWizardStore = create<DraftWizardRequest>()((set, get) => ({
  draftWizardRequested: false,
  draftWizardDocumentId: null,
  draftWizardShownFor: null,
  setDraftWizardShown: (documentId, shown) => {
    if (shown) set({ draftWizardShownFor: documentId });
    else if (get().draftWizardShownFor === documentId) set({ draftWizardShownFor: null });
  },
  requestDraftWizard: (documentId) => {
    const surface = uiStore.getState().activeSurface;
    const id = documentId ?? (surface?.kind === "document" ? surface.documentId : null);
    set({ draftWizardRequested: true, draftWizardDocumentId: id });
  },
  clearDraftWizardRequest: (documentId) => {
    const pending = get().draftWizardDocumentId;
    if (documentId && pending && pending !== documentId) return;
    set({ draftWizardRequested: false, draftWizardDocumentId: null });
  },
}));

export const requestDraftWizard = (documentId?: string) => draftWizardStore.getState().requestDraftWizard(documentId);
