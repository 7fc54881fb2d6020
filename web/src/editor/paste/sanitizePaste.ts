// Pasted HTML is cleaned before the schema reads it: no scripts, event handlers,
// frames, objects, forms or SVG, and only http, https and mailto addresses (plus
// in-page "#" links, which footnote references use). The schema would drop most of
// this anyway; cleaning first means nothing hostile is ever parsed into live DOM.
// The cleaner loads after the editor opens (it is not needed to show a document); a
// paste in the moment before that keeps the text of each paragraph, without formatting.
import type { DOMPurify } from "dompurify";

const URL_ATTRIBUTES = ["href", "src", "xlink:href", "action", "formaction", "poster", "background", "cite", "srcset", "data"];
const ALLOWED_URL = /^(?:(?:https?|mailto):|#)/i;

let purifier: DOMPurify | null = null;
let loading: Promise<void> | null = null;

export function loadSanitizer(): Promise<void> {
  loading ??= import("dompurify").then(
    (m) => void (purifier ??= configured(m.default)),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

export function sanitizerReady(): boolean {
  return purifier !== null;
}

function configured(createDOMPurify: typeof import("dompurify").default): DOMPurify {
  const p = createDOMPurify(window);
  p.addHook("afterSanitizeAttributes", (node) => {
    for (const name of URL_ATTRIBUTES) {
      const value = node.getAttribute?.(name);
      if (value === null || value === undefined) continue;
      // Browsers ignore control characters and spaces inside a scheme.
      const cleaned = value.replace(/[\u0000-\u0020\u007f]+/g, "");
      if (name === "srcset" || !ALLOWED_URL.test(cleaned)) node.removeAttribute(name);
    }
  });
  return p;
}

const escapeText = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// Elements that begin a new paragraph in the text kept before the cleaner has loaded.
const BLOCK_TAGS = new Set([
  "ADDRESS", "ARTICLE", "ASIDE", "BLOCKQUOTE", "DD", "DIV", "DL", "DT", "FIGCAPTION", "FIGURE", "FOOTER", "H1", "H2", "H3",
  "H4", "H5", "H6", "HEADER", "HR", "LI", "MAIN", "NAV", "OL", "P", "PRE", "SECTION", "TABLE", "TD", "TH", "TR", "UL",
]);
const SKIPPED_TAGS = new Set(["SCRIPT", "STYLE", "TEMPLATE", "NOSCRIPT", "IFRAME", "OBJECT", "SVG", "MATH", "HEAD", "TITLE"]);

/**
 * The text of pasted HTML as escaped paragraphs, one per block, with line breaks kept.
 * Read from an inert document: nothing in it runs or loads.
 */
function paragraphsOnly(html: string): string {
  const body = new DOMParser().parseFromString(html, "text/html").body;
  const paragraphs: string[] = [];
  let lines: string[] = [""];
  const flush = () => {
    const kept = lines.map((line) => line.replace(/\s+/g, " ").trim());
    while (kept.length > 0 && kept.at(-1) === "") kept.pop();
    while (kept.length > 0 && kept[0] === "") kept.shift();
    if (kept.length > 0) paragraphs.push(kept.map(escapeText).join("<br>"));
    lines = [""];
  };
  const walk = (node: Node) => {
    for (const child of Array.from(node.childNodes)) {
      if (child.nodeType === Node.TEXT_NODE) {
        lines[lines.length - 1] += child.nodeValue ?? "";
        continue;
      }
      if (child.nodeType !== Node.ELEMENT_NODE) continue;
      const tag = (child as Element).tagName.toUpperCase();
      if (SKIPPED_TAGS.has(tag)) continue;
      if (tag === "BR") {
        lines.push("");
        continue;
      }
      const block = BLOCK_TAGS.has(tag);
      if (block) flush();
      walk(child);
      if (block) flush();
    }
  };
  walk(body);
  flush();
  return paragraphs.map((p) => `<p>${p}</p>`).join("");
}

/** Cleaned HTML; before the cleaner has loaded, the text of each paragraph (read from an inert document). */
export function sanitizePastedHtml(html: string): string {
  if (!purifier) return paragraphsOnly(html);
  return purifier.sanitize(html, {
    USE_PROFILES: { html: true },
    FORBID_TAGS: ["script", "style", "iframe", "frame", "frameset", "object", "embed", "applet", "form", "input", "button", "textarea", "select", "svg", "math", "link", "meta", "base", "template", "noscript"],
    // Styles stay: the schema reads bold, italic and alignment from them (web editors
    // mark bold only in a style), and never puts a pasted style on the page.
    FORBID_ATTR: ["contenteditable", "srcdoc"],
    ALLOW_UNKNOWN_PROTOCOLS: false,
    ALLOWED_URI_REGEXP: ALLOWED_URL,
  }) as string;
}
