// What the writing services (paraphrase, vocabulary…) share on the wire: errors that
// carry both the top-level `code` the overlay app reads and the nested `{error}` the
// web front end reads, and a request body read as an object.
import type { Ctx } from "../standin.ts";

export function fail(ctx: Ctx, status: number, code: string, message: string): void {
  ctx.send(status, { code, message, error: { code, message } });
}

export function record(body: unknown): Record<string, unknown> {
  return body && typeof body === "object" && !Array.isArray(body) ? (body as Record<string, unknown>) : {};
}
