import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { ApiError } from "../../core/api/apiError.ts";
import { authStore } from "../../core/session/authStore.ts";
import { toastStore } from "../../core/ui/toastStore.ts";
import { ReviewSession } from "./ReviewSession.tsx";
import type { VocabItem } from "./vocabularyClient.ts";

const calls: Array<{ kind: string; id: string; body: Record<string, unknown> }> = [];
let recallAnswer: (id: string) => Promise<unknown> = async () => ({});
vi.mock("./vocabularyClient.ts", async (original) => ({
  ...(await original<typeof import("./vocabularyClient.ts")>()),
  postReview: async (id: string, rating: number, durationMs: number) => {
    calls.push({ kind: "review", id, body: { rating, durationMs } });
    return { ...item(id), nextReviewAt: new Date(Date.now() + 600_000).toISOString() };
  },
  postRecall: async (id: string, answer: string, durationMs: number) => {
    calls.push({ kind: "recall", id, body: { answer, durationMs } });
    return recallAnswer(id);
  },
}));

function item(id: string, over: Partial<VocabItem> = {}): VocabItem {
  return {
    id,
    sourceText: id,
    sourceLang: "en",
    targetLang: "es",
    primaryTranslation: `es:${id}`,
    srsState: "learning",
    lookupCount: 1,
    firstSeenAt: "2026-01-01T00:00:00Z",
    nextReviewAt: "2026-01-01T00:00:00Z",
    recallTarget: id,
    recallTargetLang: "en",
    contextText: null,
    ...over,
  };
}

const coded = (code: string) => new ApiError(code, 409, { error: { code, message: code } });

function renderSession(cards: VocabItem[], typedRecall: boolean) {
  authStore.setState({ user: { ...(authStore.getState().user ?? ({} as never)), id: "u1" } as never });
  const onExit = vi.fn();
  render(
    <QueryClientProvider client={new QueryClient()}>
      <ReviewSession cards={cards} typedRecall={typedRecall} onExit={onExit} />
    </QueryClientProvider>,
  );
  return onExit;
}

afterEach(() => {
  cleanup();
  calls.length = 0;
  localStorage.clear();
  toastStore.getState().clearNotifications();
});

describe("review sessions", () => {
  it("without typed recall, rates each card after revealing it and counts the words reviewed", async () => {
    renderSession([item("robust"), item("caveat", { primaryTranslation: "Caveat" })], false);
    fireEvent.click(screen.getByRole("button", { name: "Show translation" }));
    expect(screen.getByText("es:robust")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Good" }));
    await screen.findByText("2 of 2");
    fireEvent.click(screen.getByRole("button", { name: "Show translation" }));
    // A translation that only repeats the word shows as missing.
    expect(screen.getByText("—")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Again" }));
    await screen.findByText("You reviewed 2 words.");
    expect(calls.map((c) => [c.id, c.body.rating])).toEqual([
      ["robust", 3],
      ["caveat", 1],
    ]);
    for (const c of calls) expect(c.body.durationMs).toBeGreaterThanOrEqual(0);
  });

  it("turns a card whose target the server lost into a self-check card, and stops typing when the server switches it off", async () => {
    recallAnswer = async (id) => {
      throw coded(id === "robust" ? "RECALL_TARGET_MISSING" : "FEATURE_DISABLED");
    };
    renderSession([item("robust"), item("caveat"), item("salient")], true);
    const field = screen.getByPlaceholderText("Type and press Enter");
    fireEvent.change(field, { target: { value: "robust" } });
    fireEvent.click(screen.getByRole("button", { name: "Check" }));
    await screen.findByText("No answer to type for this card yet. Check yourself.");
    fireEvent.click(screen.getByRole("button", { name: "Show translation" }));
    fireEvent.click(screen.getByRole("button", { name: "Good" }));

    await screen.findByText("2 of 3");
    fireEvent.click(screen.getByRole("button", { name: "I don't know" }));
    await screen.findByText("No answer to type for this card yet. Check yourself.");
    fireEvent.click(screen.getByRole("button", { name: "Show translation" }));
    fireEvent.click(screen.getByRole("button", { name: "Easy" }));
    // Typing stays off for the rest of the session.
    await screen.findByText("3 of 3");
    expect(screen.queryByPlaceholderText("Type and press Enter")).toBeNull();
    expect(calls.map((c) => c.kind)).toEqual(["recall", "review", "recall", "review"]);
    expect(calls[2]!.body.answer).toBe("");
  });

  it("a failed check leaves the card on screen with a toast, and Escape leaves the session", async () => {
    recallAnswer = async () => {
      throw new ApiError("boom", 500, { error: { code: "INTERNAL", message: "boom" } });
    };
    const onExit = renderSession([item("robust")], true);
    const field = screen.getByPlaceholderText("Type and press Enter");
    fireEvent.change(field, { target: { value: "robus" } });
    fireEvent.submit(field.closest("form")!);
    await vi.waitFor(() => expect(toastStore.getState().notifications.map((n) => n.title)).toContain("Could not check that answer"));
    expect(screen.getByText("1 of 1")).toBeTruthy();
    expect((screen.getByPlaceholderText("Type and press Enter") as HTMLInputElement).value).toBe("robus");
    fireEvent.keyDown(field, { key: "Escape" });
    expect(onExit).toHaveBeenCalled();
  });
});
