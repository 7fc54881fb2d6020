// Files given to the assistant with a message: images, and Word files that the
// assistant reads in turns. The server keeps them per user; a message names them by
// id, and only the sender's own attachments are taken.
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate } from "./identity.ts";
import { convertDocx, ImportRefused } from "./docxImport.ts";

export const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
export const MAX_WORD_BYTES = 25 * 1024 * 1024;
/** Pages of a Word file the assistant reads in one turn. */
export const WORD_BUDGET_PAGES = 12;
const WORDS_PER_PAGE = 350;

export interface StoredAttachment {
  id: string;
  ownerId: string;
  kind: "image" | "word";
  name: string;
  /** Word files: their title, outline and plain text. */
  title?: string;
  outline?: Array<{ level: number; text: string }>;
  text?: string;
  estimatedPages?: number;
}

const attachments = (app: StandIn) => app.store<Map<string, StoredAttachment>>("assistantAttachments", () => new Map());

async function uploadedFile(ctx: Ctx): Promise<File | null> {
  try {
    const form = await new Response(new Uint8Array(ctx.rawBytes), { headers: { "content-type": String(ctx.req.headers["content-type"] ?? "") } }).formData();
    const entry = form.get("file");
    return typeof entry === "object" && entry !== null ? (entry as File) : null;
  } catch {
    return null;
  }
}

const decode = (html: string) =>
  html.replace(/<[^>]*>/g, "").replace(/&amp;/g, "&").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&#39;/g, "'").trim();

/** A Word file's reading record: headings of levels 1-3, its size in pages, what fits in one turn. */
export function wordRecord(title: string, html: string) {
  const outline = [...html.matchAll(/<h([1-3])[^>]*>([\s\S]*?)<\/h\1>/g)].map((m) => ({ level: Number(m[1]), text: decode(m[2]!) })).filter((o) => o.text !== "");
  const text = decode(html.replace(/<\/(p|h[1-6]|li|tr)>/g, "\n"));
  const words = text.split(/\s+/).filter(Boolean).length;
  const estimatedPages = Math.max(1, Math.ceil(words / WORDS_PER_PAGE));
  return { title, outline, text, estimatedPages, budgetPages: WORD_BUDGET_PAGES, fitsInOneTurn: estimatedPages <= WORD_BUDGET_PAGES };
}

/** The sender's own attachments among the ids a message names. */
export function ownAttachments(app: StandIn, ownerId: string, ids: unknown): StoredAttachment[] {
  if (!Array.isArray(ids)) return [];
  const store = attachments(app);
  return ids.flatMap((id) => {
    const found = typeof id === "string" ? store.get(id) : undefined;
    return found && found.ownerId === ownerId ? [found] : [];
  });
}

export function registerAssistantAttachments(app: StandIn): void {
  app.route("POST", "/v1/cowriter/attachments", async (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (ctx.rawBytes.length > MAX_IMAGE_BYTES + 64 * 1024) return ctx.fail(413, "FILE_TOO_LARGE", "Image exceeds the 5 MB limit");
    const file = await uploadedFile(ctx);
    if (!file) return ctx.fail(400, "VALIDATION_ERROR", 'Send the image as the form field "file".');
    if (!file.type.startsWith("image/")) return ctx.fail(415, "UNSUPPORTED_FILE_TYPE", "Only image files are supported");
    if (file.size > MAX_IMAGE_BYTES) return ctx.fail(413, "FILE_TOO_LARGE", "Image exceeds the 5 MB limit");
    const id = "att_" + randomUUID().replace(/-/g, "").slice(0, 12);
    attachments(app).set(id, { id, ownerId: user.profile.id, kind: "image", name: file.name });
    ctx.ok({ attachmentId: id }, undefined, 201);
  });

  app.route("POST", "/v1/cowriter/attachments/document", async (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    if (ctx.rawBytes.length > MAX_WORD_BYTES + 64 * 1024) return ctx.fail(413, "FILE_TOO_LARGE", "The limit for a Word file is 25.0 MB.");
    const file = await uploadedFile(ctx);
    if (!file) return ctx.fail(400, "VALIDATION_ERROR", 'Send the Word file as the form field "file".');
    try {
      const { title, html } = await convertDocx(file.name, new Uint8Array(await file.arrayBuffer()));
      const record = wordRecord(title, html);
      const id = "att_" + randomUUID().replace(/-/g, "").slice(0, 12);
      attachments(app).set(id, { id, ownerId: user.profile.id, kind: "word", name: file.name, ...record });
      ctx.ok({ attachmentId: id, ...record, text: undefined }, undefined, 201);
    } catch (error) {
      if (error instanceof ImportRefused) {
        return ctx.fail(error.status, error.code, error.status === 415 ? "I can read .docx and PDF. Re-save this file as .docx and try again." : error.message);
      }
      throw error;
    }
  });
}
