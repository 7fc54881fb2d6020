// Pasted HTML is cleaned before the schema reads it: no scripts, event handlers,
// frames, objects, forms or SVG, and only http, https and mailto addresses (plus
// in-page "#" links, which footnote references use). The schema would drop most of
// this anyway; cleaning first means nothing hostile is ever parsed into live DOM.
// The cleaner loads after the editor opens (it is not needed to show a document); a
// paste in the moment before that keeps only the plain text.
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

/** Cleaned HTML; before the cleaner has loaded, only the text (read from an inert document). */
export function sanitizePastedHtml(html: string): string {
  if (!purifier) {
    const text = new DOMParser().parseFromString(html, "text/html").body.textContent ?? "";
    return text.split(/\n{2,}/).map((p) => `<p>${escapeText(p)}</p>`).join("");
  }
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
