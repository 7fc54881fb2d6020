// Defensive reading of tool results. A tool's `data` is whatever the server's tool
// returned: every reader here accepts unknown input, never throws, drops what has the
// wrong type and cuts long texts, so a card never shows more than its caps allow.

export type Json = unknown;

export function isRecord(value: Json): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

/** A trimmed string, or undefined for anything else (blank included when `allowBlank` is false). */
export function str(value: Json, allowBlank = false): string | undefined {
  if (typeof value !== "string") return undefined;
  const trimmed = value.trim();
  return trimmed === "" && !allowBlank ? undefined : trimmed;
}

export function num(value: Json): number | undefined {
  return typeof value === "number" && Number.isFinite(value) ? value : undefined;
}

export function int(value: Json): number | undefined {
  const n = num(value);
  return n !== undefined && Number.isInteger(n) ? n : undefined;
}

export function bool(value: Json): boolean | undefined {
  return typeof value === "boolean" ? value : undefined;
}

/** The object items of a list; anything else gives an empty list. */
export function records(value: Json): Array<Record<string, unknown>> {
  return Array.isArray(value) ? value.filter(isRecord) : [];
}

export function strings(value: Json): string[] {
  return Array.isArray(value) ? value.map((v) => str(v)).filter((s): s is string => s !== undefined) : [];
}

/** Cuts a text to `max` characters and marks the cut with "…". */
export function cap(text: string, max: number): string {
  return text.length > max ? text.slice(0, max) + "…" : text;
}

export function capped(value: Json, max: number): string | undefined {
  const s = str(value);
  return s === undefined ? undefined : cap(s, max);
}

/** An http or https address, else undefined: other schemes never become links. */
export function webUrl(value: Json): string | undefined {
  const s = str(value);
  if (!s) return undefined;
  try {
    const url = new URL(s);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : undefined;
  } catch {
    return undefined;
  }
}

const SAFE_ID = /^[A-Za-z0-9_-]+$/;

/** An id usable in an app route: letters, digits, "_" and "-" only, within a length. */
export function safeId(value: Json, maxLength: number): string | undefined {
  const s = str(value);
  return s !== undefined && s.length <= maxLength && SAFE_ID.test(s) ? s : undefined;
}

/** How many of `items` a card shows, and how many it leaves to "+n more". */
export function shown<T>(items: readonly T[], max: number): { items: T[]; more: number } {
  return { items: items.slice(0, max), more: Math.max(0, items.length - max) };
}
