// What choosing a checklist step does: the tool's panel opens (on the tab that does the
// step, where the panel has tabs) over a new document, or the page the step needs.
import { uiStore } from "../../core/ui/uiStore.ts";
import { setCitationsActiveTab } from "../../editor/citations/index.ts";
import { isAnswerable, listSources } from "../../research/index.ts";
import type { StepId } from "./checklistRules.ts";

export async function runStep(id: StepId, navigate: (path: string) => void): Promise<void> {
  const open = (module: string) => uiStore.getState().setRightPanel(module);
  switch (id) {
    case "chatdoc": {
      // Asking a document needs a source that was read; without one the writer adds a PDF first.
      const sources = await listSources().catch(() => []);
      if (!sources.some(isAnswerable)) return navigate("/library?upload=true");
      open("research");
      return navigate("/cowriter");
    }
    case "referral":
      return navigate("/referral");
    case "humanize":
      open("plagiarism");
      return navigate("/documents/new");
    case "cite":
      // The panel remembers its last tab; a writer who last looked at the references
      // would otherwise land away from the search that cites a source.
      setCitationsActiveTab("cite");
      open("citations");
      return navigate("/documents/new");
    case "certificate":
      open("authorship");
      return navigate("/documents/new");
    default:
      open(id);
      return navigate("/documents/new");
  }
}
