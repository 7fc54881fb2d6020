// Word files become document HTML on the server: mammoth converts, and an allow-list
// keeps only what the editor's schema holds. Links stay live only for http, https and
// mailto; images are dropped until documents can hold uploaded images.
import mammoth from "mammoth";
import sanitizeHtml from "sanitize-html";

export class ImportRefused extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

const DOCX_SIGNATURE = [0x50, 0x4b, 0x03, 0x04]; // a zip archive

const ALLOWED: sanitizeHtml.IOptions = {
  allowedTags: [
    "h1", "h2", "h3", "h4", "h5", "h6", "p", "br", "hr", "blockquote", "pre", "code",
    "ul", "ol", "li", "strong", "em", "u", "s", "sub", "sup", "a",
    "table", "thead", "tbody", "tr", "th", "td",
  ],
  allowedAttributes: { a: ["href"], ol: ["start"], td: ["colspan", "rowspan"], th: ["colspan", "rowspan"] },
  allowedSchemes: ["http", "https", "mailto"],
  allowedSchemesAppliedToAttributes: ["href"],
  allowProtocolRelative: false,
  // Word's bold and italic runs arrive as <b>/<i> from some writers.
  transformTags: { b: "strong", i: "em", strike: "s", del: "s" },
  // A link whose address is refused keeps its text, not a dead anchor.
  exclusiveFilter: (frame) => frame.tag === "a" && !frame.attribs.href && frame.text.trim() === "",
  nonTextTags: ["style", "script", "textarea", "option", "noscript", "title"],
};

/** The sanitised HTML of a converted Word file: what the editor can hold and nothing that runs. */
export function cleanImportedHtml(html: string): string {
  const clean = sanitizeHtml(html, ALLOWED)
    // An anchor left without an address (a refused "javascript:" link) is only its text.
    .replace(/<a>([\s\S]*?)<\/a>/g, "$1")
    .replace(/<a href="[^"]*"/g, (open) => `${open} target="_blank" rel="noopener noreferrer nofollow"`)
    .trim();
  return clean === "" ? "<p></p>" : clean;
}

/** The title of an imported file: its first heading, else its name without ".docx". */
function titleOf(fileName: string, html: string): string {
  const heading = /<h1[^>]*>([\s\S]*?)<\/h1>/.exec(html)?.[1]?.replace(/<[^>]*>/g, "").trim();
  const fromName = fileName.replace(/\.docx$/i, "").trim();
  return [...(heading || fromName || "Imported document")].slice(0, 255).join("");
}

export async function convertDocx(fileName: string, bytes: Uint8Array): Promise<{ title: string; html: string }> {
  const signed = DOCX_SIGNATURE.every((b, i) => bytes[i] === b);
  if (!/\.docx$/i.test(fileName) || !signed) {
    throw new ImportRefused(415, "UNSUPPORTED_FILE_TYPE", "Only Word files (.docx) can be imported.");
  }
  let converted: string;
  try {
    const result = await mammoth.convertToHtml(
      { buffer: Buffer.from(bytes) },
      { convertImage: mammoth.images.imgElement(() => Promise.resolve({ src: "" })) },
    );
    converted = result.value;
  } catch {
    throw new ImportRefused(422, "IMPORT_FAILED", "The Word file could not be read.");
  }
  const html = cleanImportedHtml(converted);
  return { title: titleOf(fileName, html), html };
}
