// Printing a document: a hidden frame receives a complete page (the title escaped, a
// print style sheet, the editor's HTML) and prints it. The frame runs no scripts:
// the document's HTML is the writer's and may hold anything.
import { t } from "../../core/i18n/t.ts";

export const PRINT_DELAY_MS = 50;
export const PRINT_FRAME_LIMIT_MS = 60_000;

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

function themeColour(name: string, fallback: string): string {
  if (typeof document === "undefined") return fallback;
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  // Only a plain colour goes into the style sheet.
  return /^(#[0-9a-f]{3,8}|rgba?\([\d\s.,%/]+\))$/i.test(value) ? value : fallback;
}

export function printPage(title: string, bodyHtml: string): string {
  const text = themeColour("--text-1", "#17211c");
  const muted = themeColour("--text-2", "#4b5852");
  const rule = themeColour("--border-2", "#cccccc");
  const link = themeColour("--info", "#1a5fb4");
  return `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(title.trim() || t("editor.document_menu.print_untitled"))}</title><style>
@page { margin: 18mm; }
body { margin: 0; color: ${text}; background: #fff; font: 12pt/1.5 Georgia, "Times New Roman", serif; }
.kestro-print { max-width: 720px; margin: 0 auto; }
h1 { font-size: 20pt; margin: 0 0 12pt; } h2 { font-size: 16pt; margin: 16pt 0 8pt; } h3, h4, h5, h6 { font-size: 13pt; margin: 12pt 0 6pt; }
p { margin: 0 0 8pt; } ul, ol { margin: 0 0 8pt 18pt; padding: 0; }
blockquote { margin: 0 0 8pt; padding-left: 12pt; border-left: 3px solid ${rule}; color: ${muted}; }
code, pre { font-family: "DejaVu Sans Mono", monospace; font-size: 10pt; } pre { white-space: pre-wrap; }
img { max-width: 100%; height: auto; } figure { margin: 8pt 0; } figcaption { color: ${muted}; font-size: 10pt; text-align: center; }
table { border-collapse: collapse; margin: 8pt 0; } td, th { border: 1px solid ${rule}; padding: 4pt 6pt; vertical-align: top; }
a { color: ${link}; } h1, h2, h3 { break-after: avoid; } tr, img { break-inside: avoid; }
</style></head><body><article class="kestro-print">${bodyHtml}</article></body></html>`;
}

/** Whether the editor's HTML holds anything to print (not just an empty heading and paragraphs). */
export function hasPrintableContent(plainText: string, html: string): boolean {
  return plainText.trim() !== "" || /<(img|table|hr)\b/i.test(html);
}

/**
 * Prints the page in a hidden frame; answers once printing has been started. The
 * frame goes after printing, or after a minute at the latest.
 */
export function printInFrame(title: string, bodyHtml: string): HTMLIFrameElement {
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", "allow-same-origin allow-modals");
  frame.setAttribute("aria-hidden", "true");
  frame.tabIndex = -1;
  frame.dataset.kestroPrintFrame = "";
  Object.assign(frame.style, { position: "fixed", right: "0", bottom: "0", width: "0", height: "0", border: "0", visibility: "hidden" });
  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    frame.remove();
  };
  const limit = setTimeout(remove, PRINT_FRAME_LIMIT_MS);
  frame.addEventListener("load", () => {
    setTimeout(() => {
      const win = frame.contentWindow;
      if (!win) return remove();
      win.addEventListener("afterprint", () => {
        clearTimeout(limit);
        // Some engines fire afterprint before the dialog has read the page.
        setTimeout(remove, 1000);
      });
      win.focus();
      win.print();
    }, PRINT_DELAY_MS);
  });
  frame.srcdoc = printPage(title, bodyHtml);
  document.body.appendChild(frame);
  return frame;
}
