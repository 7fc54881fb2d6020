// Only these schemes are ever followed from a document; anything else (javascript:,
// data:, file:, app-internal schemes) stays plain text.
const FOLLOWABLE = /^(?:https?:\/\/|mailto:)/i;

export function isFollowableUrl(url: string | null | undefined): boolean {
  if (typeof url !== "string") return false;
  // Browsers ignore control characters and leading spaces inside a scheme.
  const cleaned = url.replace(/[\u0000-\u0020\u007f]+/g, "");
  return FOLLOWABLE.test(cleaned) && !/^(?:https?:\/\/)?$/i.test(cleaned);
}
