// What the thread shows for each tool event of a run: nothing, a parsed card, or the
// one-line status card (running, a refused result, an unknown tool, a failure). A
// failure counts as recovered when the same tool later succeeded in the same run.
import type { ToolEvent } from "../runStore.ts";
import { isRecord, str } from "./parse.ts";
import { cardRecord, type CardRecord } from "./records.ts";
import { TOOL_KINDS } from "./registry.ts";

export interface StatusCard {
  card: "status";
  tool: string;
  status: ToolEvent["status"];
  /** The failure's text; "module_disabled" is shown as unavailable. */
  error?: string;
  unavailable: boolean;
  recovered: boolean;
}

export type EventDisplay = { callId: string; tool: string; view: CardRecord | StatusCard };

export function errorText(error: unknown): string | undefined {
  if (typeof error === "string") return error.trim() || undefined;
  if (isRecord(error)) return str(error.message) ?? str(error.code);
  return undefined;
}

/** Call ids of failures that a newer successful call of the same tool recovered. */
export function recoveredCalls(events: readonly ToolEvent[]): Set<string> {
  const recovered = new Set<string>();
  const succeeded = new Set<string>();
  for (let i = events.length - 1; i >= 0; i--) {
    const event = events[i]!;
    if (event.status === "ok") succeeded.add(event.tool);
    else if (event.status === "error" && succeeded.has(event.tool)) recovered.add(event.callId);
  }
  return recovered;
}

export function displayEvents(events: readonly ToolEvent[]): EventDisplay[] {
  const recovered = recoveredCalls(events);
  const out: EventDisplay[] = [];
  for (const event of events) {
    const kind = TOOL_KINDS[event.tool];
    if (kind === "none") continue;
    if (kind === "flow" && event.status !== "error") continue;
    if (event.status === "ok") {
      const record = cardRecord(event.tool, event.data);
      if (record) {
        out.push({ callId: event.callId, tool: event.tool, view: record });
        continue;
      }
    }
    const error = event.status === "error" ? errorText(event.error) : undefined;
    out.push({
      callId: event.callId,
      tool: event.tool,
      view: { card: "status", tool: event.tool, status: event.status, error, unavailable: error === "module_disabled", recovered: recovered.has(event.callId) },
    });
  }
  return out;
}
