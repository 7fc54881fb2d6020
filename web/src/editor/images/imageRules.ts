// Which files become document images, and the size an image keeps after a resize.

export const MAX_IMAGE_BYTES = 10 * 1024 * 1024;
const PASTE_TYPES = ["image/png", "image/jpeg", "image/webp", "image/gif"];
/** The file picker also offers SVG; clipboard and drops do not (an SVG may carry script). */
export const PICKER_TYPES = [...PASTE_TYPES, "image/svg+xml"];

export function isAcceptedImage(file: Pick<File, "type" | "size">, allowSvg = false): boolean {
  const type = file.type.toLowerCase();
  const types = allowSvg ? PICKER_TYPES : PASTE_TYPES;
  return types.includes(type) && file.size > 0 && file.size <= MAX_IMAGE_BYTES;
}

export const MIN_IMAGE_WIDTH = 80;

/** The width a drag leaves: at least 80 px, at most the figure's width (or 80 when that is smaller). */
export function clampImageWidth(width: number, figureWidth: number): number {
  return Math.round(Math.min(Math.max(width, MIN_IMAGE_WIDTH), Math.max(MIN_IMAGE_WIDTH, figureWidth)));
}

/** Height for a new width: the stored ratio, else the picture's own; none when neither is known. */
export function heightForWidth(
  width: number,
  stored: { width: number | null; height: number | null },
  natural: { width: number; height: number } | null,
): number | null {
  if (stored.width && stored.height) return Math.round((width * stored.height) / stored.width);
  if (natural && natural.width > 0 && natural.height > 0) return Math.round((width * natural.height) / natural.width);
  return null;
}

/** A placeholder's id: it marks an upload that has not finished. */
export function placeholderId(): string {
  const c = globalThis.crypto;
  if (typeof c?.randomUUID === "function") return `pending_${c.randomUUID()}`;
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36)).join("");
  return `pending_${random}_${Date.now().toString(36)}`;
}

/**
 * Whether a clipboard's image is what the writer copied: only when no text comes with
 * it, or the HTML holds nothing but that image. Office suites put a picture of copied
 * cells beside their text; taking the picture would lose the text.
 */
export function clipboardImageWins(html: string, text: string): boolean {
  if (html.trim() === "") return text.trim() === "";
  const doc = new DOMParser().parseFromString(html, "text/html");
  const body = doc.body;
  if ((body.textContent ?? "").trim() !== "") return false;
  const elements = Array.from(body.querySelectorAll("*"));
  const images = elements.filter((el) => el.tagName === "IMG");
  const structural = new Set(["IMG", "META", "SPAN", "DIV", "P", "A", "PICTURE", "SOURCE", "BR", "FIGURE", "STYLE"]);
  return images.length === 1 && elements.every((el) => structural.has(el.tagName));
}

/**
 * The address of the one picture a browser pasted itself, when the page was not given
 * the clipboard's image (WebKitGTK pastes an image as an <img> with a blob: address
 * of the page): that picture, or null for anything else.
 */
export function browserPastedPicture(html: string): string | null {
  const body = new DOMParser().parseFromString(html, "text/html").body;
  if ((body.textContent ?? "").trim() !== "") return null;
  const images = body.querySelectorAll("img");
  if (images.length !== 1) return null;
  const src = images[0]!.getAttribute("src") ?? "";
  return /^blob:/i.test(src) || /^data:image\/(png|jpeg|webp|gif);base64,/i.test(src) ? src : null;
}
