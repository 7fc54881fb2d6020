// What the editor's content calls: document images (kept as bytes, served back, with
// their size read from the file), the template catalogue of the slash menu, and the
// paste volume report.
import { randomUUID } from "node:crypto";
import type { StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { ownDocument } from "./documents.ts";

interface StoredImage {
  id: string;
  documentId: string;
  ownerId: string;
  type: string;
  bytes: Buffer;
  width: number | null;
  height: number | null;
  alt: string;
  source: string;
  createdAt: string;
}

interface ContentState {
  images: Map<string, StoredImage>;
  pasteReports: Array<{ userId: string; documentId: string; words: number }>;
}

const MAX_IMAGE_BYTES = 10 * 1024 * 1024;
const TYPES = ["image/png", "image/jpeg", "image/webp", "image/gif", "image/svg+xml"];

/** Width and height from the file's own header (PNG, JPEG, GIF, WebP, SVG); null when unreadable. */
export function imageSize(bytes: Buffer, type: string): { width: number; height: number } | null {
  try {
    if (type === "image/png" && bytes.length >= 24 && bytes.readUInt32BE(12) === 0x49484452) {
      return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
    }
    if (type === "image/gif" && bytes.length >= 10) return { width: bytes.readUInt16LE(6), height: bytes.readUInt16LE(8) };
    if (type === "image/jpeg") {
      let i = 2;
      while (i + 9 < bytes.length) {
        if (bytes[i] !== 0xff) return null;
        const marker = bytes[i + 1]!;
        const length = bytes.readUInt16BE(i + 2);
        if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
          return { width: bytes.readUInt16BE(i + 7), height: bytes.readUInt16BE(i + 5) };
        }
        i += 2 + length;
      }
      return null;
    }
    if (type === "image/webp" && bytes.length >= 30 && bytes.toString("ascii", 8, 12) === "WEBP") {
      const chunk = bytes.toString("ascii", 12, 16);
      if (chunk === "VP8X") return { width: 1 + bytes.readUIntLE(24, 3), height: 1 + bytes.readUIntLE(27, 3) };
      if (chunk === "VP8L") {
        const b = bytes.readUInt32LE(21);
        return { width: (b & 0x3fff) + 1, height: ((b >> 14) & 0x3fff) + 1 };
      }
      if (chunk === "VP8 ") return { width: bytes.readUInt16LE(26) & 0x3fff, height: bytes.readUInt16LE(28) & 0x3fff };
    }
    if (type === "image/svg+xml") {
      const text = bytes.toString("utf8", 0, Math.min(bytes.length, 4096));
      const w = /<svg[^>]*\swidth="(\d+(?:\.\d+)?)(?:px)?"/i.exec(text);
      const h = /<svg[^>]*\sheight="(\d+(?:\.\d+)?)(?:px)?"/i.exec(text);
      if (w && h) return { width: Math.round(Number(w[1])), height: Math.round(Number(h[1])) };
    }
  } catch {
    return null;
  }
  return null;
}

const TEMPLATES = [
  { id: "tpl-research-article", name: "Research article (IMRaD)", category: "Academic", subcategory: "Journal article" },
  { id: "tpl-literature-review", name: "Literature review", category: "Academic", subcategory: "Review" },
  { id: "tpl-cover-letter", name: "Cover letter to an editor", category: "Correspondence", subcategory: null },
];

export function registerDocumentContent(app: StandIn): void {
  const state = () => app.store<ContentState>("documentContent", () => ({ images: new Map(), pasteReports: [] }));
  const signedIn = (ctx: Parameters<Parameters<StandIn["route"]>[2]>[0]) => authenticate(ctx)?.profile.id ?? null;
  const urlOf = (ctx: { req: { headers: Record<string, unknown> } }, id: string) => `http://${String(ctx.req.headers.host ?? "127.0.0.1")}/v1/document-images/${id}`;

  app.route("POST", "/v1/documents/:id/images", async (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const doc = ownDocument(app, user, ctx.params.id ?? "");
    if (!doc) return ctx.fail(404, "NOT_FOUND", "Document not found");
    if (ctx.rawBytes.length > MAX_IMAGE_BYTES + 64 * 1024) return ctx.fail(413, "FILE_TOO_LARGE", "The image is larger than 10 MB.");
    let form: FormData;
    try {
      form = await new Response(new Uint8Array(ctx.rawBytes), { headers: { "content-type": String(ctx.req.headers["content-type"] ?? "") } }).formData();
    } catch {
      return ctx.fail(400, "VALIDATION_ERROR", "Send the image as the form field \"file\".");
    }
    const entry = form.get("file");
    if (typeof entry !== "object" || entry === null) return ctx.fail(400, "VALIDATION_ERROR", "Send the image as the form field \"file\".");
    const file = entry as File;
    const type = file.type.toLowerCase();
    if (!TYPES.includes(type)) return ctx.fail(415, "UNSUPPORTED_MEDIA_TYPE", "Images must be PNG, JPEG, WebP, GIF or SVG.");
    const bytes = Buffer.from(await file.arrayBuffer());
    if (bytes.length === 0 || bytes.length > MAX_IMAGE_BYTES) return ctx.fail(413, "FILE_TOO_LARGE", "The image is empty or larger than 10 MB.");
    const size = imageSize(bytes, type);
    const alt = typeof form.get("alt") === "string" ? (form.get("alt") as string) : "";
    const image: StoredImage = {
      id: randomUUID(),
      documentId: doc.id,
      ownerId: user,
      type,
      bytes,
      width: size?.width ?? null,
      height: size?.height ?? null,
      alt,
      source: typeof form.get("source") === "string" ? (form.get("source") as string) : "paste",
      createdAt: new Date().toISOString(),
    };
    state().images.set(image.id, image);
    ctx.ok({ id: image.id, url: urlOf(ctx, image.id), width: image.width, height: image.height, alt }, undefined, 201);
  });

  app.route("GET", "/v1/documents/:id/images", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const doc = ownDocument(app, user, ctx.params.id ?? "");
    if (!doc) return ctx.fail(404, "NOT_FOUND", "Document not found");
    const items = [...state().images.values()]
      .filter((i) => i.documentId === doc.id)
      .map((i) => ({ id: i.id, url: urlOf(ctx, i.id), width: i.width, height: i.height, alt: i.alt, createdAt: i.createdAt }));
    ctx.ok(items);
  });

  // Pictures load in <img> elements, which send no bearer token: the unguessable id is the key.
  app.route("GET", "/v1/document-images/:imageId", (ctx) => {
    const image = state().images.get(ctx.params.imageId ?? "");
    if (!image) return ctx.fail(404, "NOT_FOUND", "Image not found");
    // An SVG served as a document could run script; it is only ever shown as a picture.
    ctx.res.writeHead(200, {
      "content-type": image.type,
      "content-length": String(image.bytes.length),
      "content-security-policy": "default-src 'none'; style-src 'unsafe-inline'; sandbox",
      "cross-origin-resource-policy": "cross-origin",
      "x-content-type-options": "nosniff",
      "cache-control": "private, max-age=3600",
    });
    ctx.res.end(image.bytes);
  });

  app.route("GET", "/v1/templates", (ctx) => {
    if (!signedIn(ctx)) return;
    ctx.ok(TEMPLATES);
  });

  app.route("POST", "/v1/analytics/paste", (ctx) => {
    const user = signedIn(ctx);
    if (!user) return;
    const b = (typeof ctx.body === "object" && ctx.body !== null ? ctx.body : {}) as Record<string, unknown>;
    if (typeof b.documentId !== "string" || typeof b.words !== "number" || !Number.isInteger(b.words) || b.words < 0) {
      return ctx.fail(400, "VALIDATION_ERROR", "documentId and a whole number of words are required");
    }
    state().pasteReports.push({ userId: user, documentId: b.documentId, words: b.words });
    ctx.ok({ recorded: true }, undefined, 201);
  });

  app.route("GET", "/__control/paste-reports", (ctx) => ctx.ok(state().pasteReports));
}
