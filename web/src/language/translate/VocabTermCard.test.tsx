import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { setTranslateDeps, type TranslateRequest } from "./translateClient.ts";
import { translateStore } from "./translateStore.ts";
import { VocabTermCard } from "./VocabTermCard.tsx";

afterEach(() => {
  cleanup();
  setTranslateDeps(null);
  translateStore.setState({ vocabRailTerm: null });
});

const variant = (text: string) => ({ text, synonyms: [], register: "neutral", confidence: 0.9 });

describe("a word handed over from the vocabulary", () => {
  it("shows the word's translations from the writer's language into the learned one, until closed", async () => {
    const post = vi.fn(async (body: TranslateRequest) => ({
      source_text: body.text,
      detected_language: "es",
      request_type: body.request_type,
      variants: [variant("house"), variant("home")],
      from_cache: false,
      from_memory: false,
      glossary_hit: false,
    }));
    setTranslateDeps({ post });
    translateStore.setState({ vocabRailTerm: "casa" });
    const languages = { native: "es", profileTarget: "en", panelSource: "auto", panelTarget: "en" };
    render(
      <QueryClientProvider client={new QueryClient()}>
        <VocabTermCard term="casa" languages={languages} />
      </QueryClientProvider>,
    );
    expect(await screen.findByText("house")).toBeTruthy();
    expect(post).toHaveBeenCalledWith(expect.objectContaining({ text: "casa", source_language: "es", target_language: "en", request_type: "word", variants: 20 }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(translateStore.getState().vocabRailTerm).toBeNull();
  });
});
