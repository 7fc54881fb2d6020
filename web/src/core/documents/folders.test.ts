import { describe, expect, it } from "vitest";
import {
  canCreateIn,
  checkFolderMove,
  folderDepth,
  folderLevels,
  folderName,
  folderPath,
  isSelfOrInside,
  moveOptions,
  subtreeHeight,
  type FolderNode,
} from "./folders.ts";

const node = (id: string, parentId: string | null, children: FolderNode[] = []): FolderNode => ({
  id,
  name: id.toUpperCase(),
  parentId,
  documentCount: 0,
  children,
});

// a ─ b ─ c        x ─ y        m ─ n ─ o
//   └ d
const tree: FolderNode[] = [
  node("a", null, [node("b", "a", [node("c", "b")]), node("d", "a")]),
  node("x", null, [node("y", "x")]),
  node("m", null, [node("n", "m", [node("o", "n")])]),
];

describe("the folder tree", () => {
  it("names, paths, depths and heights", () => {
    expect(folderName(tree, "c")).toBe("C");
    expect(folderName(tree, "zz")).toBeNull();
    expect(folderPath(tree, "c").map((n) => n.id)).toEqual(["a", "b", "c"]);
    expect(folderPath(tree, "zz")).toEqual([]);
    expect([folderDepth(tree, "a"), folderDepth(tree, "c"), folderDepth(tree, "zz")]).toEqual([0, 2, null]);
    expect([subtreeHeight(tree[0]!), subtreeHeight(tree[1]!.children[0]!)]).toEqual([2, 0]);
    expect([isSelfOrInside(tree, "a", "c"), isSelfOrInside(tree, "a", "a"), isSelfOrInside(tree, "b", "d"), isSelfOrInside(tree, "a", null)]).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });

  it("lists move options depth first, parents before children, indented two spaces per level", () => {
    expect(moveOptions(tree).map((o) => o.name)).toEqual(["A", "  B", "    C", "  D", "X", "  Y", "M", "  N", "    O"]);
  });

  it.each([
    // plan, parent, allowed
    ["free", null, true],
    ["free", "b", true],
    ["free", "c", false],
    ["spark", "c", true],
    ["mystery-plan", "c", false],
    ["free", "gone", false],
  ])("creating on %s inside %s: %s", (plan, parent, allowed) => {
    expect(canCreateIn(tree, parent, plan)).toBe(allowed);
  });

  it.each([
    // folder, target, plan, result
    ["m", "x", "free", "too_deep"], // 0 + 1 + 2 > 2
    ["n", "y", "free", "too_deep"], // 1 + 1 + 1 > 2
    ["n", "x", "free", "ok"],
    ["m", "y", "pro", "ok"],
    ["m", "y", "spark", "too_deep"], // 1 + 1 + 2 > 3
    ["a", "c", "max", "invalid_target"],
    ["a", "a", "max", "invalid_target"],
    ["b", "a", "free", "unchanged"],
    ["c", null, "free", "ok"],
  ])("moving %s under %s on %s: %s", (folder, target, plan, result) => {
    expect(checkFolderMove(tree, folder, target, plan)).toBe(result);
  });

  it("counts levels the way messages do", () => {
    expect([folderLevels("free"), folderLevels("spark"), folderLevels("pro"), folderLevels("max"), folderLevels(null)]).toEqual([3, 4, 6, 9, 3]);
  });
});
