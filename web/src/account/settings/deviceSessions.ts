// How a signed-in device reads in the session list: its icon from its label and when
// it was last seen, relative to now.
export type DeviceKind = "phone" | "laptop" | "desktop";

export function deviceKind(label: string | null): DeviceKind {
  const text = (label ?? "").toLowerCase();
  if (["iphone", "android", "mobile", "phone"].some((w) => text.includes(w))) return "phone";
  if (["mac", "laptop", "book"].some((w) => text.includes(w))) return "laptop";
  return "desktop";
}

export type LastSeen = { key: string; count: number; text?: undefined } | { key?: undefined; count?: undefined; text: string };

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** Seconds, minutes, hours or days ago (each rounded to the nearest unit), else the local date; "—" when unreadable. */
export function lastSeen(iso: string | null, now: number, language: string): LastSeen {
  const at = iso ? Date.parse(iso) : Number.NaN;
  if (!Number.isFinite(at)) return { text: "—" };
  const ago = Math.max(0, now - at);
  if (ago < MINUTE) return { key: "settings.sessions.ago_seconds", count: Math.round(ago / 1000) };
  if (ago < HOUR) return { key: "settings.sessions.ago_minutes", count: Math.round(ago / MINUTE) };
  if (ago < DAY) return { key: "settings.sessions.ago_hours", count: Math.round(ago / HOUR) };
  if (ago < 30 * DAY) return { key: "settings.sessions.ago_days", count: Math.round(ago / DAY) };
  return { text: new Date(at).toLocaleDateString(language) };
}

export function sessionCountKey(count: number): string {
  return count === 1 ? "settings.sessions.count_one" : "settings.sessions.count_other";
}
