import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toastStore } from "../../core/ui/toastStore.ts";
import type { FolderNode } from "../../core/documents/folders.ts";

const calls = vi.hoisted(() => ({ moveFolder: vi.fn(async () => {}), createFolder: vi.fn() }));
vi.mock("../../core/documents/folders.ts", async (original) => ({ ...(await original<object>()), ...calls }));
const { useFolderActions } = await import("./useFolderActions.ts");

const node = (id: string, parentId: string | null, children: FolderNode[] = []): FolderNode => ({ id, name: id, parentId, documentCount: 0, children });
// thesis ─ chapters ─ drafts      notes
const tree = [node("thesis", null, [node("chapters", "thesis", [node("drafts", "chapters")])]), node("notes", null)];

function actions(plan = "free") {
  const queryClient = new QueryClient();
  const wrapper = ({ children }: { children: ReactNode }) => <QueryClientProvider client={queryClient}>{children}</QueryClientProvider>;
  return renderHook(() => useFolderActions(tree, plan), { wrapper }).result.current;
}
const toasts = () => toastStore.getState().notifications.map((n) => [n.type, n.title, n.message]);

beforeEach(() => {
  calls.moveFolder.mockClear();
  toastStore.getState().clearNotifications();
});

describe("moving and creating folders", () => {
  it.each([
    ["thesis", "chapters", "Invalid target folder"],
    ["thesis", "thesis", "Invalid target folder"],
    ["thesis", "notes", "Maximum folder depth reached (3 levels for your plan)."],
  ])("warns and sends nothing when %s is dropped on %s", async (folder, target, message) => {
    await actions().move(folder, target);
    expect(calls.moveFolder).not.toHaveBeenCalled();
    expect(toasts()).toEqual([["warning", "Move to folder", message]]);
  });

  it("sends a move the rules allow, and nothing for the folder's own place", async () => {
    await actions().move("notes", "thesis");
    await actions().move("chapters", "thesis");
    expect(calls.moveFolder.mock.calls).toEqual([["notes", "thesis"]]);
  });

  it("offers no subfolder at the free plan's deepest level", () => {
    expect(actions().mayCreateIn("drafts")).toBe(false);
    expect(toasts()).toEqual([["warning", "Create folder", "Maximum folder depth reached (3 levels for your plan)."]]);
    expect(actions("spark").mayCreateIn("drafts")).toBe(true);
  });
});
