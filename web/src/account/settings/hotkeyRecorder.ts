// What one key press does while a hotkey row is recording. Escape ends recording with
// no change; a press of a modifier alone keeps recording; any other press becomes a
// hotkey, refused when another action already has it (compared in normal form, so
// "Cmd+K" meets "Mod+K").
import { hotkeyFromEvent, normalizeHotkey, type HotkeyEventLike } from "../../core/ui/hotkeys.ts";

export type RecordOutcome =
  | { kind: "keep-recording" }
  | { kind: "cancel" }
  | { kind: "conflict"; withAction: string }
  | { kind: "store"; hotkey: string };

export function recordKey(
  event: HotkeyEventLike,
  action: string,
  table: Readonly<Record<string, string | undefined>>,
): RecordOutcome {
  if (event.key === "Escape" && !event.metaKey && !event.ctrlKey && !event.shiftKey && !event.altKey) return { kind: "cancel" };
  const hotkey = hotkeyFromEvent(event);
  if (hotkey === "") return { kind: "keep-recording" };
  for (const [other, stored] of Object.entries(table)) {
    if (other !== action && stored !== undefined && normalizeHotkey(stored) === hotkey) return { kind: "conflict", withAction: other };
  }
  return { kind: "store", hotkey };
}

/**
 * The caps of a stored hotkey, as stored ("Mod", not a platform symbol). Only the
 * modifiers are split off; the last token is the key, so a "-" or "+" key keeps its cap.
 */
export function hotkeyCaps(hotkey: string): string[] {
  const caps: string[] = [];
  let rest = hotkey.trim();
  for (;;) {
    const match = /^(Mod|Cmd|Command|Meta|Ctrl|Control|Shift|Alt|Option)\s*[+-](?=.)/i.exec(rest);
    if (!match) break;
    caps.push(match[1]!);
    rest = rest.slice(match[0].length).trim();
  }
  if (rest !== "") caps.push(rest);
  return caps;
}
