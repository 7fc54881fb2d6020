import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  mountedTabIds,
  parseSavedWorkspace,
  tabForRoute,
  workspaceStorageKey,
  workspaceTabsStore,
  type OpenTabInput,
} from "./workspaceTabsStore.ts";

const s = () => workspaceTabsStore.getState();
const doc = (id: string, extra: Partial<OpenTabInput> = {}): OpenTabInput => ({ kind: "document", artifactId: id, title: id, ...extra });
const pdf = (id: string, extra: Partial<OpenTabInput> = {}): OpenTabInput => ({ kind: "pdf", artifactId: id, title: id, ...extra });
const ids = () => s().tabs.map((t) => t.id);

beforeEach(() => {
  sessionStorage.clear();
  s().setProjectId(null);
});

describe("workspaceTabsStore", () => {
  it.each([
    {
      name: "a sixth document closes the least recently active clean tab",
      dirty: [] as string[],
      expected: ["document:b", "document:c", "document:d", "document:e", "document:f"],
    },
    {
      name: "a sixth document skips dirty tabs when choosing which to close",
      dirty: ["a", "b"],
      expected: ["document:a", "document:b", "document:d", "document:e", "document:f"],
    },
    {
      name: "with all five dirty, a sixth tab is simply added",
      dirty: ["a", "b", "c", "d", "e"],
      expected: ["document:a", "document:b", "document:c", "document:d", "document:e", "document:f"],
    },
  ])("$name", ({ dirty, expected }) => {
    for (const id of ["a", "b", "c", "d", "e"]) s().openTab(doc(id));
    for (const id of dirty) s().setTabDirty(`document:${id}`, true);
    s().openTab(doc("f"));
    expect(ids()).toEqual(expected);
    expect(s().activeTabId).toBe("document:f");
  });

  it("never closes the split's tab to make room", () => {
    for (const id of ["a", "b", "c", "d"]) s().openTab(doc(id));
    s().openAlongside(pdf("p"));
    s().setActiveTab("document:b");
    s().openTab(doc("f"));
    expect(ids()).toContain("pdf:p");
    expect(ids()).not.toContain("document:a");
  });

  it.each([
    { name: "replaces the first preview with the second", dirtyFirst: false, expected: ["pdf:q"] },
    { name: "keeps a dirty first preview as a normal tab", dirtyFirst: true, expected: ["pdf:p", "pdf:q"] },
  ])("a second preview $name", ({ dirtyFirst, expected }) => {
    s().openTab(pdf("p", { isPreview: true }));
    if (dirtyFirst) {
      // A dirty tab stops being a preview; a preview made dirty behind its back is promoted when the next one opens.
      workspaceTabsStore.setState({ tabs: s().tabs.map((t) => ({ ...t, isDirty: true })) });
    }
    s().openTab(pdf("q", { isPreview: true }));
    expect(ids()).toEqual(expected);
    expect(s().tabs.find((t) => t.id === "pdf:p")?.isPreview ?? false).toBe(false);
  });

  it("closing the active tab activates the most recently active one and remembers the closed tab", () => {
    for (const id of ["a", "b", "c"]) s().openTab(doc(id));
    s().setActiveTab("document:a");
    s().setActiveTab("document:c");
    s().closeTab("document:c");
    expect(s().activeTabId).toBe("document:a");
    expect(s().recentlyClosed.map((t) => t.id)).toEqual(["document:c"]);
    s().closeTab("document:a");
    s().closeTab("document:b");
    expect(s().activeTabId).toBeNull();
  });

  it("restoring a closed tab that is open again only drops it from the closed list", () => {
    s().openTab(doc("a"));
    s().openTab(doc("b"));
    s().closeTab("document:a");
    s().openTab(doc("a"));
    s().restoreClosed();
    expect(ids()).toEqual(["document:b", "document:a"]);
    expect(s().recentlyClosed).toEqual([]);
    s().closeTab("document:b");
    s().restoreClosed();
    expect(s().activeTabId).toBe("document:b");
  });

  it("a PDF opened or activated during a split becomes the split's tab; closing it dismisses the split", () => {
    s().openTab(doc("a"));
    s().openAlongside(pdf("p"));
    expect([s().activeTabId, s().split.secondaryTabId]).toEqual(["document:a", "pdf:p"]);
    s().openTab(pdf("q"));
    expect(s().split.secondaryTabId).toBe("pdf:q");
    s().setActiveTab("pdf:p");
    expect(s().split.secondaryTabId).toBe("pdf:p");
    s().closeTab("pdf:p");
    expect(s().split.secondaryTabId).toBeNull();
  });

  it("mounts the active tab, the document pane's document, the split's tab and three recent PDFs", () => {
    s().openTab(doc("a"));
    for (const id of ["p", "q", "r", "t"]) s().openTab(pdf(id));
    expect([...mountedTabIds(s())].sort()).toEqual(["document:a", "pdf:q", "pdf:r", "pdf:t"]);
  });

  it.each([
    { name: "version 2", stored: { v: 2, tabs: [{ id: "document:a", kind: "document", artifactId: "a", title: "A" }] }, tabs: 0, ratio: 0.6 },
    { name: "ratio 1.5", stored: { v: 1, tabs: [], split: { secondaryTabId: null, ratio: 1.5 } }, tabs: 0, ratio: 0.6 },
    { name: "ratio 0.8", stored: { v: 1, tabs: [], split: { secondaryTabId: null, ratio: 0.8 } }, tabs: 0, ratio: 0.8 },
    {
      name: "tabs of unknown kinds, without ids and with bad pages",
      stored: {
        v: 1,
        tabs: [
          { id: "x:1", kind: "video", artifactId: "1", title: "X" },
          { kind: "document", artifactId: "2", title: "Y" },
          { id: "pdf:3", kind: "pdf", artifactId: "3", title: "Z", pdfPage: -2, isDirty: "yes" },
        ],
        activeTabId: "x:1",
      },
      tabs: 1,
      ratio: 0.6,
    },
  ])("loads a stored state with $name safely", ({ stored, tabs, ratio }) => {
    const parsed = parseSavedWorkspace(JSON.stringify(stored));
    expect(parsed.tabs).toHaveLength(tabs);
    expect(parsed.split.ratio).toBe(ratio);
    expect(parsed.activeTabId).toBeNull();
    if (tabs === 1) expect(parsed.tabs[0]).toMatchObject({ isDirty: true, lastActiveAt: 0 });
    if (tabs === 1) expect(parsed.tabs[0]).not.toHaveProperty("pdfPage");
  });

  it("mirrors every change to the key of the user and project, and loads it back", () => {
    s().openTab(doc("a"));
    s().setSplitRatio(0.8);
    const key = workspaceStorageKey("anon", null);
    expect(key).toBe("kestro:workspace:anon:Recents");
    workspaceTabsStore.setState({ tabs: [], activeTabId: null });
    s().setProjectId(null);
    expect([ids(), s().split.ratio]).toEqual([["document:a"], 0.8]);
    s().setProjectId("p1");
    expect(ids()).toEqual([]);
  });

  it("logs and carries on when storage refuses writes", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    s().openTab(doc("a"));
    expect(ids()).toEqual(["document:a"]);
    expect(warn).toHaveBeenCalledWith("Failed to save workspace state to sessionStorage", expect.any(Error));
    setItem.mockRestore();
    warn.mockRestore();
  });

  it.each([
    ["/documents/abc123", { kind: "document", artifactId: "abc123" }],
    ["/documents/new", null],
    ["/documents/:documentId", null],
    ["/library/source/src9876", { kind: "pdf", artifactId: "src9876", isPreview: true }],
    ["/library", null],
  ])("route %s opens %o", (route, expected) => {
    const tab = tabForRoute(route);
    if (expected === null) expect(tab).toBeNull();
    else expect(tab).toMatchObject(expected);
  });
});
