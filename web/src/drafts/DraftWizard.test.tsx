import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClientProvider } from "@tanstack/react-query";
import { MemoryRouter } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DraftRun } from "./draftsApi.ts";

const runs = vi.hoisted(() => ({ list: [] as unknown[] }));
vi.mock("./draftsApi.ts", async (original) => ({
  ...(await original<typeof import("./draftsApi.ts")>()),
  draftsApi: { runs: vi.fn(async () => runs.list), start: vi.fn(), confirm: vi.fn(), cancel: vi.fn() },
}));
vi.mock("../editor/slash/SlashMenuView.tsx", () => ({ fetchTemplates: async () => [] }));

const { queryClient } = await import("../core/api/queryClient.ts");
const { queryKeys } = await import("../core/api/queryKeys.ts");
const { runtimeConfigStore, RUNTIME_CONFIG_DEFAULTS } = await import("../core/flags/runtimeConfig.ts");
const { draftWizardStore } = await import("../core/ui/draftWizardStore.ts");
const { upgradeModalStore, closeUpgradeModal } = await import("../billing/index.ts");
const { DraftWizard } = await import("./DraftWizard.tsx");

/** The quota overview with drafts at `used` of `limit` this month. */
const drafts = (used: number, limit: number | null) => ({
  resetAt: null,
  meteringSuspended: false,
  wordCreditBalance: 0,
  wordCreditLots: [],
  features: { "draft.generate": { used, limit, unit: "jobs_per_month", period: "month", resetAt: null, allowance: null, creditWords: null } },
});

function show() {
  return render(
    <QueryClientProvider client={queryClient}>
      <MemoryRouter>
        <DraftWizard editor={null} documentId="d1" isEmpty={() => true} />
      </MemoryRouter>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  queryClient.clear();
  localStorage.clear();
  runs.list = [];
  runtimeConfigStore.getState().setConfig({ ...RUNTIME_CONFIG_DEFAULTS, draftsEnabled: true });
  closeUpgradeModal();
});
afterEach(() => {
  cleanup();
  document.querySelectorAll("[data-test-dialog]").forEach((d) => d.remove());
});

describe("the start form on a plan without drafts left", () => {
  it("shows what is used and turns the full draft into a way to see plans", async () => {
    queryClient.setQueryData(queryKeys.user.quota, drafts(5, 5));
    draftWizardStore.getState().requestDraftWizard("d1");
    show();
    expect((await screen.findByTestId("draft-quota")).textContent).toBe("5 / 5 drafts this month");
    expect(screen.queryByRole("button", { name: "Generate document" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "See plans" }));
    expect(upgradeModalStore.getState()).toMatchObject({ isOpen: true, context: "quota_exceeded", feature: "draft.generate" });
  });

  it("shows no badge on a plan without a limit, and the full draft button", async () => {
    queryClient.setQueryData(queryKeys.user.quota, drafts(40, null));
    draftWizardStore.getState().requestDraftWizard("d1");
    show();
    await screen.findByRole("button", { name: "Generate document" });
    expect(screen.queryByTestId("draft-quota")).toBeNull();
  });
});

describe("the progress view and dialogs", () => {
  const running: DraftRun = {
    id: "r1",
    documentId: "d1",
    status: "running",
    outline: [{ key: "a", title: "Introduction", description: "" }],
    progress: {},
    sources: [],
    referencesRedacted: false,
    createdAt: new Date().toISOString(),
  };

  it("becomes a pill that cannot be used while a dialog is open, and comes back when it closes", async () => {
    runs.list = [running];
    show();
    await screen.findByRole("heading", { name: "Writing your draft" });
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    dialog.setAttribute("aria-modal", "true");
    dialog.dataset.testDialog = "";
    await act(async () => void document.body.append(dialog));
    const pill = await screen.findByTestId("draft-progress-pill");
    expect(pill.hasAttribute("data-forced")).toBe(true);
    expect(pill.hasAttribute("inert")).toBe(true);
    await act(async () => dialog.remove());
    await screen.findByRole("heading", { name: "Writing your draft" });
    // Forced by a dialog is not the writer's choice: nothing is remembered.
    expect(localStorage.getItem("kestro.draftProgress.compact")).toBeNull();
  });

  it("stays a pill after a reload when the writer collapsed it", async () => {
    runs.list = [running];
    const first = show();
    fireEvent.click(await screen.findByRole("button", { name: "Collapse" }));
    expect(screen.getByTestId("draft-progress-pill").hasAttribute("data-forced")).toBe(false);
    first.unmount();
    show();
    await screen.findByTestId("draft-progress-pill");
    fireEvent.click(screen.getByRole("button", { name: "Expand" }));
    expect(localStorage.getItem("kestro.draftProgress.compact")).toBe("0");
  });

  it("keeps redacted references unreadable and offers the upgrade that shows them", async () => {
    runs.list = [{ ...running, sources: [{ title: "Deltas and the sea", year: 2020 }], referencesRedacted: true }];
    show();
    const title = await screen.findByText("Deltas and the sea (2020)");
    expect(title.closest("ol")?.getAttribute("aria-hidden")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Upgrade to view" }));
    expect(upgradeModalStore.getState()).toMatchObject({ isOpen: true, context: "references" });
  });
});
