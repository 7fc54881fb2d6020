// The palette's own ranking and mode rules (cmdk's filter is off: its fuzzy score
// would rank "Plagiarism scan" above "Check grammar" for "gr"), and the recent
// commands kept in local storage.

export type PaletteMode = "commands" | "documents";

/** What the ranking needs of a command: its shown label and its search keywords. */
export interface RankableCommand {
  id: string;
  label: string;
  keywords: readonly string[];
}

/** The text commands are filtered by: the query without a leading ">", trimmed. */
export function commandFilterText(query: string): string {
  return (query.startsWith(">") ? query.slice(1) : query).trim();
}

/** 3 for the label itself, 2 for its start, 1.5 inside it, 1 inside a keyword, else 0. */
export function commandScore(command: RankableCommand, filter: string): number {
  const text = filter.toLocaleLowerCase();
  const label = command.label.toLocaleLowerCase();
  if (label === text) return 3;
  if (label.startsWith(text)) return 2;
  if (label.includes(text)) return 1.5;
  if (command.keywords.some((k) => k.toLocaleLowerCase().includes(text))) return 1;
  return 0;
}

/** Commands that match, best first; equal scores keep the table's order. */
export function rankCommands<C extends RankableCommand>(commands: readonly C[], filter: string): C[] {
  return commands
    .map((command, index) => ({ command, index, score: commandScore(command, filter) }))
    .filter((r) => r.score > 0)
    .sort((a, b) => b.score - a.score || a.index - b.index)
    .map((r) => r.command);
}

/**
 * The mode after the writer typed `query`: ">" forces commands, two characters or more
 * in commands mode move to documents, an empty query returns to commands.
 */
export function modeAfterTyping(query: string, mode: PaletteMode): PaletteMode {
  if (query.startsWith(">")) return "commands";
  if (query === "") return "commands";
  if (mode === "commands" && query.trim().length >= 2) return "documents";
  return mode;
}

/** Tab toggles the mode; moving to documents drops a leading ">". */
export function toggleMode(query: string, mode: PaletteMode): { mode: PaletteMode; query: string } {
  if (mode === "commands") return { mode: "documents", query: query.startsWith(">") ? query.slice(1) : query };
  return { mode: "commands", query };
}

// ---- recents -----------------------------------------------------------------------

export const RECENT_COMMANDS_KEY = "kestro:recent_commands";
const RECENT_LIMIT = 5;

export interface RecentCommand {
  commandId: string;
  usedAt: number;
}

function isRecent(value: unknown): value is RecentCommand {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.commandId === "string" && typeof v.usedAt === "number" && Number.isFinite(v.usedAt);
}

export function readRecentCommands(storage: Pick<Storage, "getItem"> = localStorage): RecentCommand[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(RECENT_COMMANDS_KEY) ?? "[]");
    if (!Array.isArray(parsed)) return [];
    const seen = new Set<string>();
    return parsed.filter(isRecent).filter((r) => !seen.has(r.commandId) && seen.add(r.commandId)).slice(0, RECENT_LIMIT);
  } catch {
    return [];
  }
}

/** Puts the command first, once, and keeps the newest five. */
export function recordRecentCommand(commandId: string, now: number = Date.now(), storage: Storage = localStorage): RecentCommand[] {
  const next = [{ commandId, usedAt: now }, ...readRecentCommands(storage).filter((r) => r.commandId !== commandId)].slice(0, RECENT_LIMIT);
  try {
    storage.setItem(RECENT_COMMANDS_KEY, JSON.stringify(next));
  } catch {
    // Storage full or refused: the recents are a convenience.
  }
  return next;
}
