import { beforeEach, describe, expect, it } from "vitest";
import { runSignOutCleanups } from "../core/session/signOutCleanup.ts";
import { activeModuleStore } from "../core/ui/activeModuleStore.ts";
import { uiStore } from "../core/ui/uiStore.ts";
import { cowriterDraftStore, handDraftToAssistant } from "./draftStore.ts";

beforeEach(() => cowriterDraftStore.getState().setDraftText(""));

describe("assistant draft", () => {
  it("a handed prompt follows the writer's draft after a blank line, takes the mode and opens the panel", () => {
    cowriterDraftStore.getState().setDraftText("My own question");
    uiStore.getState().setRightPanel("grammar");
    handDraftToAssistant("Discuss this translation", { mode: "ask" });
    const { draftText, draftModeOverride } = cowriterDraftStore.getState();
    expect(draftText).toBe("My own question\n\nDiscuss this translation");
    expect(draftModeOverride).toBe("ask");
    expect(activeModuleStore.getState().activeId).toBe("cowriter");
    expect(uiStore.getState().isRightPanelOpen).toBe(true);
  });

  it("a blank draft forgets its mode, and sign-out forgets the draft", () => {
    handDraftToAssistant("Question", { mode: "ask" });
    cowriterDraftStore.getState().setDraftText("   ");
    expect(cowriterDraftStore.getState().draftModeOverride).toBeNull();
    handDraftToAssistant("Secret", { mode: "plan" });
    runSignOutCleanups();
    expect(cowriterDraftStore.getState()).toMatchObject({ draftText: "", draftModeOverride: null });
  });

  it("the draft survives a reload through storage", async () => {
    cowriterDraftStore.getState().setDraftText("Unsent words");
    const stored = JSON.parse(localStorage.getItem("kestro-cowriter") ?? "{}") as { state?: { draftText?: string } };
    expect(stored.state?.draftText).toBe("Unsent words");
  });
});
