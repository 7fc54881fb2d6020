// The one rule for following an in-app path taken from outside the code (a query
// parameter, a notification, a server answer): one leading "/", not "//" (another
// host), no backslash (browsers read it as "/"), no control characters.

export function safeRedirectPath(value: unknown): string | null {
  if (typeof value !== "string") return null;
  const text = value.trim();
  if (!text || !text.startsWith("/") || text.startsWith("//")) return null;
  if (text.includes("\\")) return null;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code < 32 || code === 127) return null;
  }
  return text;
}
