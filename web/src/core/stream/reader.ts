// Reads a streamed response body as server-sent events: bytes are decoded as UTF-8 in
// streaming mode (a character split across reads survives), cut into frames by
// `EventFrameParser`, and each event is handed to `onEvent` as soon as its frame is
// complete. An optional idle limit turns a silent connection into `SseStalledError`.
import { t } from "../i18n/t.ts";
import { EventFrameParser, type ParsedFrame } from "./frames.ts";

import type { StreamEvent } from "./frames.ts";

export type { StreamEvent } from "./frames.ts";

/** The product's idle limit of assistant and plan streams. */
export const STREAM_IDLE_LIMIT_MS = 60_000;

export const STREAM_STALLED = "stream_stalled";

/** Nothing arrived on the stream for the idle limit. */
export class SseStalledError extends Error {
  readonly code = STREAM_STALLED;
  constructor(readonly idleMs: number) {
    super(t("cowriter.panel.error.stream_stalled", { seconds: Math.round(idleMs / 1000) }));
    this.name = "SseStalledError";
  }
}

export interface ReadEventStreamOptions {
  /** Milliseconds a single read may wait for bytes; omitted: no limit. */
  idleLimitMs?: number;
  /** Aborting stops the read; the promise then rejects with the signal's reason. */
  signal?: AbortSignal;
  onEvent(event: StreamEvent): void;
  /** Called whenever a frame changes the last event id (skipped frames included). */
  onEventId?(id: string): void;
}

export interface ReadEventStreamResult {
  lastEventId: string | null;
}

export async function readEventStream(
  body: ReadableStream<Uint8Array>,
  options: ReadEventStreamOptions,
): Promise<ReadEventStreamResult> {
  const reader = body.getReader();
  const decoder = new TextDecoder("utf-8");
  const parser = new EventFrameParser();
  const { signal, idleLimitMs } = options;

  // Ids are reported in frame order, before their frame's event, and also for frames
  // that carried no usable event.
  const deliver = (frames: ParsedFrame[]) => {
    for (const frame of frames) {
      if (signal?.aborted) return;
      if (frame.id !== null) options.onEventId?.(frame.id);
      if (frame.event !== null) options.onEvent(frame.event);
    }
  };

  const onAbort = () => void reader.cancel().catch(() => {});
  signal?.addEventListener("abort", onAbort, { once: true });
  try {
    for (;;) {
      signal?.throwIfAborted();
      const chunk = await readWithLimit(reader, idleLimitMs, signal);
      if (chunk.done) break;
      deliver(parser.push(decoder.decode(chunk.value, { stream: true })));
    }
    signal?.throwIfAborted();
    deliver(parser.push(decoder.decode()));
    deliver(parser.finish());
    return { lastEventId: parser.lastEventId };
  } finally {
    signal?.removeEventListener("abort", onAbort);
    try {
      reader.releaseLock();
    } catch {
      // Already released by a cancel.
    }
  }
}

async function readWithLimit(
  reader: ReadableStreamDefaultReader<Uint8Array>,
  idleLimitMs: number | undefined,
  signal: AbortSignal | undefined,
): Promise<ReadableStreamReadResult<Uint8Array>> {
  if (idleLimitMs === undefined) return reader.read();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const stalled = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new SseStalledError(idleLimitMs)), idleLimitMs);
  });
  try {
    return await Promise.race([reader.read(), stalled]);
  } catch (err) {
    if (err instanceof SseStalledError) {
      await reader.cancel().catch(() => {});
      // An abort that raced the watchdog wins: the caller asked to stop.
      signal?.throwIfAborted();
    }
    throw err;
  } finally {
    clearTimeout(timer);
  }
}
