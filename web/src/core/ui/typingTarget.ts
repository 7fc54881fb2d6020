// Whether a key event goes to something the writer types into: then a single-key
// shortcut ("/", "?" then "b") must leave the key to the field.

/** Input types that take no typed text: a key pressed on them is free for shortcuts. */
const NON_TEXT_INPUTS = new Set(["button", "checkbox", "radio", "submit", "reset", "range", "color", "file", "image"]);

export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  // isContentEditable, or the attribute itself where the DOM does not compute it (jsdom).
  const editableHost = target.closest("[contenteditable]");
  if (target.isContentEditable || (editableHost !== null && editableHost.getAttribute("contenteditable") !== "false")) return true;
  const tag = target.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  return tag === "INPUT" && !NON_TEXT_INPUTS.has((target as HTMLInputElement).type);
}
