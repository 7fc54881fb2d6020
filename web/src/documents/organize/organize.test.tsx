import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toastStore } from "../../core/ui/toastStore.ts";
import { TooltipProvider } from "../../ui/overlays.tsx";
import { batchKey, normalizeTagName, organizeApi, tagLabel, tagOptions, type Tag } from "./organizeApi.ts";

const tag = (name: string, extra: Partial<Tag> = {}): Tag => ({
  id: `t-${name}`,
  name,
  normalizedName: normalizeTagName(name),
  isSystem: false,
  usageCount: 0,
  ...extra,
});
const system = ["draft", "to-review", "source", "submitted", "important"].map((n) => tag(n, { isSystem: true }));

function wrap(children: ReactNode) {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  queryClient.setQueryData(["config", "modules", "free"], { projects: "on", tags: "on", inbox: "on" });
  return (
    <QueryClientProvider client={queryClient}>
      <TooltipProvider>
        <MemoryRouter>{children}</MemoryRouter>
      </TooltipProvider>
    </QueryClientProvider>
  );
}

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  toastStore.getState().clearNotifications();
});

describe("tag names", () => {
  it.each([
    ["  Peer Review ", "peer-review"],
    ["to_review", "to-review"],
    ["--Draft  -- v2__", "draft-v2"],
    ["Кириллица  тег", "кириллица-тег"],
    ["   ", ""],
  ])("normalises %j to %j", (input, expected) => {
    expect(normalizeTagName(input)).toBe(expected);
  });

  it("labels system tags from the catalogue and others by name", () => {
    expect(system.map(tagLabel)).toEqual(["Draft", "To review", "Source", "Submitted", "Important"]);
    expect(tagLabel(tag("draft"))).toBe("draft");
  });

  it.each([
    // Only an exact name (or a system tag's label) hides "Create": "dra" may be a new tag.
    ["dra", [], ["Draft"], true],
    ["Draft", [], ["Draft"], false],
    ["to review", [], ["To review"], false],
    ["draft", ["draft"], [], false],
    ["methods", [], [], true],
    ["  ", [], [], false],
  ])("typing %j (having %j) offers %j, create: %s", (input, assigned, offered, create) => {
    const all = [...system, tag("Methods draft")];
    const options = tagOptions(all, all.filter((t) => (assigned as string[]).includes(t.normalizedName)), input);
    expect(options.matches.map(tagLabel).filter((l) => l !== "Methods draft")).toEqual(offered);
    expect(options.canCreate).toBe(create);
  });

  it("keys a batch by its sorted references", () => {
    expect(batchKey([{ artifactType: "document", artifactId: "b" }, { artifactType: "document", artifactId: "a" }])).toBe("document:a,document:b");
  });
});

describe("the tag field and the project picker", () => {
  it("offers the system tag and no Create for \"Draft\", and assigns it on click", async () => {
    vi.spyOn(organizeApi, "tags").mockResolvedValue(system);
    vi.spyOn(organizeApi, "tagsFor").mockResolvedValue([]);
    const assign = vi.spyOn(organizeApi, "assign").mockResolvedValue({});
    const { TagInput } = await import("./TagInput.tsx");
    render(wrap(<TagInput artifact={{ artifactType: "document", artifactId: "d1" }} />));
    await waitFor(() => expect(organizeApi.tags).toHaveBeenCalled());
    fireEvent.change(screen.getByRole("textbox", { name: "Add a tag…" }), { target: { value: "Draft" } });
    const options = await screen.findAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual(["Draft"]);
    fireEvent.click(screen.getByRole("button", { name: "Draft" }));
    await waitFor(() => expect(assign).toHaveBeenCalledWith({ artifactType: "document", artifactId: "d1" }, { tagId: "t-draft" }));
  });

  it("says so when a change is refused, and shows the server's state again", async () => {
    vi.spyOn(organizeApi, "tags").mockResolvedValue(system);
    const tagsFor = vi.spyOn(organizeApi, "tagsFor").mockResolvedValue([]);
    vi.spyOn(organizeApi, "assign").mockRejectedValue(new Error("Tag limit reached"));
    const { TagInput } = await import("./TagInput.tsx");
    render(wrap(<TagInput artifact={{ artifactType: "document", artifactId: "d1" }} />));
    fireEvent.change(screen.getByRole("textbox", { name: "Add a tag…" }), { target: { value: "thesis" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Add a tag…" }), { key: "Enter" });
    await waitFor(() =>
      expect(toastStore.getState().notifications.map((n) => [n.title, n.message])).toEqual([["Could not save that change", "Tag limit reached"]]),
    );
    await waitFor(() => expect(tagsFor.mock.calls.length).toBeGreaterThan(1));
  });

  it("hides a suggested project the document is already in, and shows one it is not in", async () => {
    vi.spyOn(organizeApi, "projects").mockResolvedValue([
      { id: "p1", name: "Climate thesis", emoji: null, description: null, isFavorite: false, memberCount: 1, counts: { document: 1, research_source: 0, cowriter_session: 0 } },
    ]);
    const memberships = vi.spyOn(organizeApi, "memberships").mockResolvedValue([{ projectId: "p1", projectName: "Climate thesis", membershipId: "m1" }]);
    vi.spyOn(organizeApi, "suggestProject").mockResolvedValue({ kind: "match", match: { projectId: "p1", projectName: "Climate thesis" }, reason: "shared word" });
    const { ProjectPicker } = await import("./ProjectPicker.tsx");
    render(wrap(<ProjectPicker artifact={{ artifactType: "document", artifactId: "d1" }} />));
    fireEvent.click(await screen.findByRole("button", { name: "Add to project: Climate thesis" }));
    await waitFor(() => expect(organizeApi.suggestProject).toHaveBeenCalledTimes(1));
    await screen.findByRole("checkbox", { checked: true });
    expect(screen.queryByText(/Suggested:/)).toBeNull();
    cleanup();

    memberships.mockResolvedValue([]);
    render(wrap(<ProjectPicker artifact={{ artifactType: "document", artifactId: "d2" }} />));
    fireEvent.click(await screen.findByRole("button", { name: "Add to project: Project" }));
    expect(await screen.findByText("Suggested: 📘 Climate thesis")).toBeTruthy();
  });

  it("nudges a review above 40 tags only", async () => {
    const { TagsPage } = await import("./TagsPage.tsx");
    const many = (n: number) => Array.from({ length: n }, (_, i) => tag(`tag ${i}`));
    vi.spyOn(organizeApi, "tags").mockResolvedValue(many(40));
    render(wrap(<TagsPage />));
    await screen.findByText("tag 39");
    expect(screen.queryByText(/You have many tags/)).toBeNull();
    cleanup();
    vi.spyOn(organizeApi, "tags").mockResolvedValue(many(41));
    render(wrap(<TagsPage />));
    await screen.findByText("tag 40");
    expect(screen.getByText(/You have many tags/)).toBeTruthy();
  });
});
