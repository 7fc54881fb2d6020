import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "../../editor/schema/index.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { closeCitationPicker, openCitationPicker } from "../../editor/citations/index.ts";
import { toastStore } from "../../core/ui/toastStore.ts";
import * as api from "../citationsApi.ts";
import { CitationPicker } from "./CitationPicker.tsx";

function deferred<T>() {
  let resolve!: (v: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

let editor: Editor;
beforeEach(() => {
  editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "<p>Claim.</p>" });
  editorStore.getState().setDocumentContext("doc-1");
  editorStore.getState().setEditorInstance(editor);
  vi.spyOn(api, "fetchSettings").mockResolvedValue({ citationFormat: "APA7", citationStyleId: null, citationLocale: null });
});
afterEach(() => {
  cleanup();
  closeCitationPicker();
  vi.restoreAllMocks();
  editor.destroy();
});

function renderPicker() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <CitationPicker />
    </QueryClientProvider>,
  );
}

const metadata = { metadata: { title: "Late answer", authors: ["Min Lee"] }, formatted: { inText: "(Lee, 2020)" } } as unknown as Awaited<ReturnType<typeof api.fetchMetadata>>;

describe("the citation picker's lookups", () => {
  it("drops a lookup that answers after the picker was closed and opened again", async () => {
    const answer = deferred<typeof metadata>();
    vi.spyOn(api, "fetchMetadata").mockReturnValue(answer.promise);
    renderPicker();
    act(() => openCitationPicker({ url: "https://doi.org/10.1016/j.jslw.2020.100714" }));
    fireEvent.click(await screen.findByRole("button", { name: "Look up" }));
    act(() => closeCitationPicker());
    act(() => openCitationPicker());
    await act(async () => answer.resolve(metadata));
    expect(screen.queryByText("Late answer")).toBeNull();
  });

  it("drops a lookup after the writer switched documents, without a toast", async () => {
    const answer = deferred<typeof metadata>();
    vi.spyOn(api, "fetchMetadata").mockReturnValue(answer.promise);
    const toasts = toastStore.getState().notifications.length;
    renderPicker();
    act(() => openCitationPicker({ doi: "10.1016/j.jslw.2020.100714" }));
    fireEvent.click(await screen.findByRole("button", { name: "Look up" }));
    act(() => editorStore.getState().setDocumentContext("doc-2"));
    await act(async () => answer.resolve(metadata));
    expect(screen.queryByText("Late answer")).toBeNull();
    expect(toastStore.getState().notifications.length).toBe(toasts);
  });

  it("shows a lookup that answers while the picker is open", async () => {
    vi.spyOn(api, "fetchMetadata").mockResolvedValue(metadata);
    renderPicker();
    act(() => openCitationPicker({ doi: "10.1016/j.jslw.2020.100714" }));
    fireEvent.click(await screen.findByRole("button", { name: "Look up" }));
    expect(await screen.findByText("Late answer")).toBeTruthy();
  });
});
