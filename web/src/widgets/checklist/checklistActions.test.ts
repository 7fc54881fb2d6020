import { beforeEach, describe, expect, it, vi } from "vitest";
import { activeModuleStore } from "../../core/ui/activeModuleStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { citationPickerStore, setCitationsActiveTab } from "../../editor/citations/index.ts";
import { runStep } from "./checklistActions.ts";

beforeEach(() => uiStore.getState().setRightPanel(null));

describe("choosing a checklist step", () => {
  it("opens the citations panel on its cite tab even when the references tab was open last", async () => {
    setCitationsActiveTab("refs");
    const navigate = vi.fn();
    await runStep("cite", navigate);
    expect(citationPickerStore.getState().citationsActiveTab).toBe("cite");
    expect(activeModuleStore.getState().activeId).toBe("citations");
    expect(uiStore.getState().isRightPanelOpen).toBe(true);
    expect(navigate).toHaveBeenCalledWith("/documents/new");
  });
});
