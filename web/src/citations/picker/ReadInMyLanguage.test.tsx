import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { authStore } from "../../core/session/authStore.ts";
import { ReadInMyLanguage, readingLanguage } from "./ReadInMyLanguage.tsx";

const sent: string[] = [];
vi.mock("../../language/index.ts", () => ({
  // Cached by the text sent, as the shared translate client caches.
  cachedTranslate: async (_qc: unknown, body: { text: string }) => {
    sent.push(body.text);
    return { variants: [{ text: `ru:${body.text.slice(-6)}` }] };
  },
}));

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("reading an abstract in one's language", () => {
  it.each([
    ["ru", "ru"],
    ["pt-BR", "pt"],
    ["en", null],
    ["EN-gb", null],
    [null, null],
  ])("a writer whose language is %s reads in %s", (native, language) => {
    expect(readingLanguage(native)).toBe(language);
  });

  it("translates the abstract's first 1,200 characters, and two abstracts alike at the start are not confused", async () => {
    authStore.setState({ user: { ...(authStore.getState().user ?? ({} as never)), id: "u1", nativeLanguage: "ru" } as never });
    const queryClient = new QueryClient();
    const same = "x".repeat(500);
    const first = `${same} first ${"a".repeat(2000)}`;
    const second = `${same} second`;
    render(
      <QueryClientProvider client={queryClient}>
        <ReadInMyLanguage abstract={first} />
        <ReadInMyLanguage abstract={second} />
      </QueryClientProvider>,
    );
    const buttons = screen.getAllByRole("button", { name: "Read in my language" });
    fireEvent.click(buttons[0]!);
    fireEvent.click(buttons[1]!);
    expect(await screen.findByText("ru:second")).toBeTruthy();
    expect(await screen.findByText(`ru:${"a".repeat(6)}`)).toBeTruthy();
    expect(sent.map((s) => s.length)).toEqual([1200, second.length]);
  });
});
