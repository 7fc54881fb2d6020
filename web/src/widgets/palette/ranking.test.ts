import { describe, expect, it } from "vitest";
import { highlightRuns } from "./highlight.tsx";
import { PALETTE_COMMANDS } from "./paletteCommands.ts";
import { commandFilterText, modeAfterTyping, rankCommands, readRecentCommands, recordRecentCommand, RECENT_COMMANDS_KEY, toggleMode } from "./ranking.ts";

const ENGLISH: Record<string, string> = {
  "command.new_document": "New document",
  "command.new_folder": "New folder",
  "command.open_settings": "Settings",
  "command.open_templates": "Templates",
  "command.go_billing": "Manage subscription",
  "command.export_document": "Export document",
  "command.check_grammar": "Check grammar",
  "command.start_plagiarism": "Plagiarism scan",
  "command.open_search": "Search documents",
  "command.open_inspector": "Open Inspector",
  "command.open_tags": "Open Tags",
  "command.treat_as_my_language": "Treat as my language",
};
const commands = PALETTE_COMMANDS.map((c) => ({ ...c, label: ENGLISH[c.labelKey]! }));
const ranked = (query: string) => rankCommands(commands, commandFilterText(query)).map((c) => c.id);

describe("palette ranking", () => {
  it.each([
    // ">gr": the label contains "gr" (1.5) beats keyword-only matches (1)
    [">gr", "check_grammar"],
    [">settings", "open_settings"], // the whole label
    [">new", "new_document"], // label start, table order between equals
    [">ПАПКА", "new_folder"], // a Russian keyword, any case
    [">  export ", "export_document"],
  ])("%s ranks %s first", (query, first) => {
    expect(ranked(query)[0]).toBe(first);
  });

  it("orders by score: label equal, label start, label inside, keyword", () => {
    const list = [
      { id: "keyword", label: "Zzz", keywords: ["grammar"] },
      { id: "inside", label: "A grammar", keywords: [] },
      { id: "start", label: "Grammar tools", keywords: [] },
      { id: "equal", label: "grammar", keywords: [] },
      { id: "none", label: "Other", keywords: ["x"] },
    ];
    expect(rankCommands(list, "Grammar").map((c) => c.id)).toEqual(["equal", "start", "inside", "keyword"]);
  });
});

describe("palette modes", () => {
  it.each<[string, "commands" | "documents", "commands" | "documents"]>([
    [">gr", "commands", "commands"],
    [">gr", "documents", "commands"],
    ["gr", "commands", "documents"],
    ["g", "commands", "commands"],
    ["g", "documents", "documents"],
    ["", "documents", "commands"],
    [" g ", "commands", "commands"],
  ])("typing %j in %s gives %s", (query, before, after) => {
    expect(modeAfterTyping(query, before)).toBe(after);
  });

  it("Tab toggles and drops a leading > on the way to documents", () => {
    expect(toggleMode(">gram", "commands")).toEqual({ mode: "documents", query: "gram" });
    expect(toggleMode("gram", "documents")).toEqual({ mode: "commands", query: "gram" });
  });
});

describe("recent commands", () => {
  it("keeps five, newest first, one entry per command; a rerun moves to the front", () => {
    localStorage.clear();
    const ids = ["a", "b", "c", "d", "e", "f"];
    ids.forEach((id, i) => recordRecentCommand(id, 1000 + i));
    expect(readRecentCommands().map((r) => r.commandId)).toEqual(["f", "e", "d", "c", "b"]);
    recordRecentCommand("c", 5000);
    expect(readRecentCommands().map((r) => r.commandId)).toEqual(["c", "f", "e", "d", "b"]);
  });

  it("ignores entries of another shape and a record that is not a list", () => {
    localStorage.setItem(RECENT_COMMANDS_KEY, JSON.stringify([{ commandId: "a", usedAt: 1 }, { commandId: 3, usedAt: 2 }, "x", { commandId: "b" }]));
    expect(readRecentCommands()).toEqual([{ commandId: "a", usedAt: 1 }]);
    localStorage.setItem(RECENT_COMMANDS_KEY, "{broken");
    expect(readRecentCommands()).toEqual([]);
  });
});

describe("search excerpt highlighting", () => {
  it("marks every word of the query as plain text runs, markup included", () => {
    expect(highlightRuns("<b>Climate</b> data and climate", "climate data")).toEqual([
      { text: "<b>", match: false },
      { text: "Climate", match: true },
      { text: "</b> ", match: false },
      { text: "data", match: true },
      { text: " and ", match: false },
      { text: "climate", match: true },
    ]);
    expect(highlightRuns("a (b) c", "(b)")).toEqual([
      { text: "a ", match: false },
      { text: "(b)", match: true },
      { text: " c", match: false },
    ]);
  });
});
