// The one list of link targets the front end follows: http, https and mailto. Anything
// else (javascript:, data:, file:, app-internal schemes, relative addresses) is never
// followed and shows as plain text, in a document, in the assistant's answers and in
// the interface alike.

const FOLLOWABLE = /^(?:https?:\/\/|mailto:)/i;
const SCHEME_ONLY = /^(?:https?:\/\/|mailto:)$/i;

/** Whether a link target names a followable scheme with something after it. */
export function isFollowableUrl(url: string | null | undefined): boolean {
  if (typeof url !== "string") return false;
  // Browsers ignore control characters and spaces inside a scheme, so they must not hide one.
  const cleaned = url.replace(/[\u0000-\u0020\u007f]+/g, "");
  return FOLLOWABLE.test(cleaned) && !SCHEME_ONLY.test(cleaned);
}

/** The address to put in a link, trimmed, or null when it may not be followed or does not parse. */
export function followableUrl(href: unknown): string | null {
  if (typeof href !== "string" || !isFollowableUrl(href)) return null;
  const trimmed = href.trim();
  try {
    new URL(trimmed);
    return trimmed;
  } catch {
    return null;
  }
}
