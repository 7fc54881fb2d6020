import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";
import { checklistQueryKey, reportChecklistAction } from "./checklistReport.ts";

describe("checklist report", () => {
  it("posts the action and puts the answered progress into the cache", async () => {
    const queryClient = new QueryClient();
    queryClient.setQueryData(checklistQueryKey, { steps: { cowriter: false } });
    const post = vi.fn(async () => ({ data: { data: { steps: { cowriter: true, cite: false } } } }));
    await expect(reportChecklistAction({ action: "cowriter_edit_applied", editCount: 2 }, { post, queryClient })).resolves.toBe(true);
    expect(post).toHaveBeenCalledWith("/v1/onboarding/checklist/report", { action: "cowriter_edit_applied", editCount: 2 });
    expect(queryClient.getQueryData(checklistQueryKey)).toEqual({ steps: { cowriter: true, cite: false } });
  });

  it("swallows a failure and keeps the cached progress", async () => {
    const queryClient = new QueryClient();
    queryClient.setQueryData(checklistQueryKey, { steps: { cowriter: false } });
    const post = vi.fn(async () => {
      throw new Error("offline");
    });
    await expect(reportChecklistAction({ action: "paraphrase_applied" }, { post, queryClient })).resolves.toBe(false);
    expect(queryClient.getQueryData(checklistQueryKey)).toEqual({ steps: { cowriter: false } });
  });
});
