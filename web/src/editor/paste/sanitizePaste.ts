// Pasted HTML is cleaned before the schema reads it: no scripts, event handlers,
// frames, objects, forms or SVG, and only http, https and mailto addresses (plus
// in-page "#" links, which footnote references use). The schema would drop most of
// this anyway; cleaning first means nothing hostile is ever parsed into live DOM.
import createDOMPurify, { type DOMPurify } from "dompurify";

const URL_ATTRIBUTES = ["href", "src", "xlink:href", "action", "formaction", "poster", "background", "cite", "srcset", "data"];
const ALLOWED_URL = /^(?:(?:https?|mailto):|#)/i;

let purifier: DOMPurify | null = null;

function instance(): DOMPurify {
  if (purifier) return purifier;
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
  purifier = p;
  return p;
}

export function sanitizePastedHtml(html: string): string {
  return instance().sanitize(html, {
    USE_PROFILES: { html: true },
    FORBID_TAGS: ["script", "style", "iframe", "frame", "frameset", "object", "embed", "applet", "form", "input", "button", "textarea", "select", "svg", "math", "link", "meta", "base", "template", "noscript"],
    // Styles stay: the schema reads bold, italic and alignment from them (web editors
    // mark bold only in a style), and never puts a pasted style on the page.
    FORBID_ATTR: ["contenteditable", "srcdoc"],
    ALLOW_UNKNOWN_PROTOCOLS: false,
    ALLOWED_URI_REGEXP: ALLOWED_URL,
  }) as string;
}
