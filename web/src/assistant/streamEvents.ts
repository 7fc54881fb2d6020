// The events of an assistant run's stream, as the client reads them: one schema per
// event type, told apart by `type`. An event that does not parse (an unknown type, a
// required field missing) is skipped whole; an optional field of the wrong shape falls
// back alone, so one odd field never costs the writer an edit batch.
import { z } from "zod";

const id = z.union([z.string(), z.number()]).transform(String);

export const cowriterEditSchema = z.object({
  id: z.string(),
  kind: z.enum(["insert", "replace", "delete"]),
  at: z.number().optional().catch(undefined),
  from: z.number().optional().catch(undefined),
  to: z.number().optional().catch(undefined),
  text: z.string().optional().catch(undefined),
  reason: z.string().optional().catch(undefined),
  anchorHint: z.string().optional().catch(undefined),
  offsetBasis: z.literal("markdown").optional().catch(undefined),
});

const searchReplaceBlockSchema = z.object({
  id: z.string(),
  searchContent: z.string(),
  replaceContent: z.string(),
  reason: z.string().optional().catch(undefined),
});

const questionSchema = z.object({
  header: z.string().optional().catch(undefined),
  question: z.string(),
  options: z.array(z.object({ value: z.string(), label: z.string(), description: z.string().optional().catch(undefined) })),
  multiSelect: z.boolean().optional().catch(undefined),
  allowOther: z.boolean().optional().catch(undefined),
});

const contextReportSchema = z.object({
  ceilingTokens: z.number(),
  usedTokens: z.number(),
  systemChars: z.number(),
  refsChars: z.number(),
  document: z.object({ totalChars: z.number(), includedChars: z.number() }).nullable(),
  history: z.object({ includedMessages: z.number(), droppedMessages: z.number() }),
});

export const streamEventSchema = z.discriminatedUnion("type", [
  z.object({ type: z.literal("run_start"), runId: z.string() }),
  z.object({ type: z.literal("text_delta"), text: z.string() }),
  z.object({ type: z.literal("thinking"), text: z.string() }),
  z.object({ type: z.literal("tool_call"), callId: id, tool: z.string(), args: z.unknown() }),
  z.object({ type: z.literal("tool_result"), callId: id, ok: z.boolean().catch(false), data: z.unknown(), error: z.unknown() }),
  z.object({ type: z.literal("edit"), edit: cowriterEditSchema }),
  z.object({
    type: z.literal("edit_batch_done"),
    batchId: id,
    documentRevision: z.number().catch(0),
    searchReplaceBlocks: z.array(searchReplaceBlockSchema).optional().catch(undefined),
    summary: z.string().optional().catch(undefined),
    documentId: z.string().optional().catch(undefined),
  }),
  z.object({ type: z.literal("plan"), messageId: id, plan: z.unknown() }),
  z.object({ type: z.literal("question"), messageId: id, question: questionSchema }),
  z.looseObject({
    type: z.literal("upsell"),
    upsellId: z.string(),
    variant: z.string().optional().catch(undefined),
    capability: z.string().optional().catch(undefined),
    targetPlan: z.string().optional().catch(undefined),
    headline: z.string().optional().catch(undefined),
  }),
  z.object({ type: z.literal("contract"), status: id, message: z.string().catch("") }),
  z.object({ type: z.literal("context_report"), report: contextReportSchema.nullable().catch(null) }),
  z.object({ type: z.literal("message_end") }),
  z.object({
    type: z.literal("error"),
    message: z.string().catch("stream failed"),
    status: z.number().optional().catch(undefined),
    code: z.string().optional().catch(undefined),
  }),
]);

export type StreamRunEvent = z.infer<typeof streamEventSchema>;

/** The event, or null for one the client does not read. */
export function parseStreamEvent(data: unknown): StreamRunEvent | null {
  const parsed = streamEventSchema.safeParse(data);
  return parsed.success ? parsed.data : null;
}
