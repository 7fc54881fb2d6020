// Keyboard shortcuts as strings: tokens joined by "+", modifiers first in the order
// "Mod", "Shift", "Alt", then exactly one key ("Mod" is Command on Apple platforms,
// Control elsewhere). A "+" or "-" key is an ordinary key: "Mod+-" and "Mod++" parse.

/** The frame's and the editor's actions; each right-panel module declares its own. */
export type HotkeyActionId =
  | "save"
  | "commandPalette"
  | "openSearch"
  | "findInText"
  | "newDocument"
  | "newChat"
  | "uploadPdf"
  | "toggleSidebar"
  | "toggleRightPanel"
  | "toggleZenMode"
  | "focusCowriter"
  | "addToChat"
  | "continueExpand"
  | "openSynonyms"
  | "shortenSelection"
  | "openCitationPicker"
  | "inlineComposer"
  | "treatAsMyLanguage";

export const defaultHotkeys: Readonly<Record<HotkeyActionId, string>> = {
  save: "Mod+S",
  commandPalette: "Mod+K",
  openSearch: "Mod+Shift+F",
  findInText: "Mod+F",
  newDocument: "Mod+Shift+D",
  newChat: "Mod+Shift+.",
  uploadPdf: "Mod+Shift+O",
  toggleSidebar: "Mod+Shift+[",
  toggleRightPanel: "Mod+Shift+\\",
  toggleZenMode: "Mod+Shift+]",
  focusCowriter: "Mod+J",
  addToChat: "Mod+Shift+L",
  continueExpand: "Mod+Shift+X",
  openSynonyms: "Mod+Shift+Y",
  shortenSelection: "Mod+Shift+S",
  openCitationPicker: "Mod+Shift+C",
  inlineComposer: "Mod+Shift+K",
  treatAsMyLanguage: "Mod+Shift+1",
};

type Modifier = "Mod" | "Shift" | "Alt";
const MODIFIER_ORDER: readonly Modifier[] = ["Mod", "Shift", "Alt"];

const MODIFIER_ALIASES: Record<string, Modifier> = {
  mod: "Mod",
  cmd: "Mod",
  command: "Mod",
  meta: "Mod",
  ctrl: "Mod",
  control: "Mod",
  shift: "Shift",
  alt: "Alt",
  option: "Alt",
};

/** The unshifted key of a US layout for each shifted symbol. */
const UNSHIFTED: Record<string, string> = {
  "~": "`",
  "!": "1",
  "@": "2",
  "#": "3",
  $: "4",
  "%": "5",
  "^": "6",
  "&": "7",
  "*": "8",
  "(": "9",
  ")": "0",
  _: "-",
  "+": "=",
  "{": "[",
  "}": "]",
  "|": "\\",
  ":": ";",
  '"': "'",
  "<": ",",
  ">": ".",
  "?": "/",
};

const NAMED_KEYS: Record<string, string> = {
  " ": "Space",
  space: "Space",
  spacebar: "Space",
  esc: "Escape",
  escape: "Escape",
  arrowup: "Up",
  arrowdown: "Down",
  arrowleft: "Left",
  arrowright: "Right",
  up: "Up",
  down: "Down",
  left: "Left",
  right: "Right",
};

function keyName(raw: string): string {
  const named = NAMED_KEYS[raw.toLowerCase()];
  if (named) return named;
  if ([...raw].length === 1) return raw.toUpperCase();
  return raw.charAt(0).toUpperCase() + raw.slice(1);
}

function compose(modifiers: ReadonlySet<Modifier>, key: string | null): string {
  if (key === null || key === "") return "";
  const finalKey = modifiers.has("Shift") ? (UNSHIFTED[key] ?? key) : key;
  return [...MODIFIER_ORDER.filter((m) => modifiers.has(m)), finalKey].join("+");
}

/** Splits on "+", keeping a "+" that is itself the key ("Mod++", "+"). */
function tokens(hotkey: string): string[] {
  const out: string[] = [];
  let current = "";
  for (let i = 0; i < hotkey.length; i++) {
    const ch = hotkey[i]!;
    if (ch === "+" && current.trim() !== "") {
      out.push(current.trim());
      current = "";
    } else if (ch === "+" && (i === hotkey.length - 1 || hotkey[i + 1] === "+")) {
      // An empty token followed by "+" or the end: this "+" is the key itself.
      current = "+";
    } else if (ch !== "+") {
      current += ch;
    }
  }
  if (current.trim() !== "" || current === "+") out.push(current === "+" ? "+" : current.trim());
  return out;
}

/**
 * The normal form of a hotkey string; "" when it names no key (only modifiers, or
 * nothing). With Shift held a shifted symbol becomes its unshifted key.
 */
export function normalizeHotkey(hotkey: string): string {
  const modifiers = new Set<Modifier>();
  let key: string | null = null;
  for (const token of tokens(hotkey)) {
    const modifier = MODIFIER_ALIASES[token.toLowerCase()];
    if (modifier) modifiers.add(modifier);
    else key = keyName(token);
  }
  return compose(modifiers, key);
}

/** What a key's physical position means on a US layout, for non-Latin layouts. */
function keyFromCode(code: string): string | null {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1]!;
  m = /^(?:Digit|Numpad)(\d)$/.exec(code);
  if (m) return m[1]!;
  const symbols: Record<string, string> = {
    Minus: "-",
    Equal: "=",
    BracketLeft: "[",
    BracketRight: "]",
    Backslash: "\\",
    Semicolon: ";",
    Quote: "'",
    Comma: ",",
    Period: ".",
    Slash: "/",
    Backquote: "`",
    Space: "Space",
    NumpadAdd: "+",
    NumpadSubtract: "-",
  };
  return symbols[code] ?? null;
}

const BARE_MODIFIER_KEYS = new Set(["Shift", "Control", "Alt", "Meta", "AltGraph", "CapsLock", "OS", "Hyper", "Super"]);
const NO_KEY = new Set(["Dead", "Unidentified", "Process"]);

export interface HotkeyEventLike {
  key: string;
  code?: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  isComposing?: boolean;
  keyCode?: number;
}

function isLatinKey(key: string): boolean {
  return key.length === 1 && key.charCodeAt(0) >= 0x20 && key.charCodeAt(0) < 0x7f;
}

/**
 * The hotkey of a key event, or "" for none (a bare modifier, an input-method
 * composition). The character the layout produced comes first; when it is not a
 * Latin character (a Cyrillic layout, Option producing a symbol, a dead key) the
 * physical key is read instead, so "Mod+S" still works where that key types "ы".
 */
export function hotkeyFromEvent(event: HotkeyEventLike): string {
  if (event.isComposing || event.keyCode === 229) return "";
  if (BARE_MODIFIER_KEYS.has(event.key)) return "";
  let key: string | null;
  if (isLatinKey(event.key)) key = keyName(event.key);
  else if (event.key.length > 1 && !NO_KEY.has(event.key)) key = keyName(event.key);
  else key = event.code ? keyFromCode(event.code) : null;
  const modifiers = new Set<Modifier>();
  if (event.metaKey || event.ctrlKey) modifiers.add("Mod");
  if (event.shiftKey) modifiers.add("Shift");
  if (event.altKey) modifiers.add("Alt");
  return compose(modifiers, key);
}

/** Whether a key event presses the given hotkey. */
export function matchesHotkey(event: HotkeyEventLike, hotkey: string): boolean {
  const wanted = normalizeHotkey(hotkey);
  return wanted !== "" && hotkeyFromEvent(event) === wanted;
}

export function isApplePlatform(userAgent: string = typeof navigator === "undefined" ? "" : navigator.userAgent) {
  return /Mac|iPhone|iPod|iPad/.test(userAgent);
}

/**
 * The tokens to show for a hotkey: "Mod" as "⌘" on Apple platforms and "Ctrl"
 * elsewhere, "Alt" as "Option" on Apple platforms. `symbols` (the module rail's
 * tooltips) also shows "Shift" as "⇧" and "Option" as "⌥".
 */
export function hotkeyDisplayTokens(hotkey: string, options: { apple?: boolean; symbols?: boolean } = {}): string[] {
  const apple = options.apple ?? isApplePlatform();
  const normal = normalizeHotkey(hotkey);
  if (normal === "") return [];
  return tokens(normal).map((token) => {
    if (token === "Mod") return apple ? "⌘" : "Ctrl";
    if (token === "Alt") return apple ? (options.symbols ? "⌥" : "Option") : "Alt";
    if (token === "Shift" && options.symbols) return "⇧";
    return token;
  });
}

/**
 * A hotkey's display tokens as one label, written the way the platform writes
 * shortcuts: "⌘K" or "⌘⇧K" on Apple platforms, "Ctrl+K" or "Ctrl+Shift+K" elsewhere.
 */
export function hotkeyLabel(tokens: readonly string[], options: { apple?: boolean } = {}): string {
  if (!(options.apple ?? isApplePlatform())) return tokens.join("+");
  const symbol: Record<string, string> = { Shift: "⇧", Option: "⌥" };
  return tokens.map((token) => symbol[token] ?? token).join("");
}
