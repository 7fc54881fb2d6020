// Throughput of the event-stream reader: a recorded stream cut into small chunks, read
// through the same path the assistant uses (UTF-8 decoding, framing, JSON parsing).
// Budget: 1 MB in at most 50 ms, and linear in the size of the stream.
import { bench, describe } from "vitest";
import { readEventStream } from "../src/core/stream/reader.ts";

const encoder = new TextEncoder();
const CHUNK = Number(process.env.KESTRO_BENCH_CHUNK ?? 256);

function chunked(bytes: Uint8Array, size = CHUNK): Uint8Array[] {
  const out: Uint8Array[] = [];
  for (let i = 0; i < bytes.length; i += size) out.push(bytes.subarray(i, i + size));
  return out;
}

// Many small text deltas with CR LF line ends and non-ASCII text, like a real answer.
function manyFrames(targetBytes: number): Uint8Array[] {
  const parts: string[] = [];
  let size = 0;
  for (let id = 1; size < targetBytes; id++) {
    const frame = `id: ${id}\r\ndata: {"type":"text_delta","text":"słowo — 単語 ${id} "}\r\n\r\n`;
    parts.push(frame);
    size += encoder.encode(frame).length;
  }
  return chunked(encoder.encode(parts.join("")));
}

// One frame as large as the whole stream: no blank line arrives until the end.
function oneFrame(targetBytes: number): Uint8Array[] {
  const text = "ab—".repeat(Math.ceil(targetBytes / 5));
  return chunked(encoder.encode(`id: 1\ndata: ${JSON.stringify({ type: "text_delta", text })}\n\n`));
}

async function read(chunks: Uint8Array[]): Promise<void> {
  let i = 0;
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (i < chunks.length) controller.enqueue(chunks[i++]!);
      else controller.close();
    },
  });
  let count = 0;
  await readEventStream(body, { idleLimitMs: 60_000, onEvent: () => void count++ });
  if (count === 0) throw new Error("no events read");
}

const MB = 1024 * 1024;
const small1 = manyFrames(MB);
const small4 = manyFrames(4 * MB);
const large1 = oneFrame(MB);
const large4 = oneFrame(4 * MB);

// Few iterations: each read is large, and the figure to compare with the budget is
// the mean of the 1 MB cases (the 4 MB ones show that the cost grows linearly).
const options = { time: 0, iterations: 6, warmupTime: 0, warmupIterations: 2 };

describe(`event-stream reader, ${CHUNK}-byte chunks`, () => {
  bench("1 MB of small frames", () => read(small1), options);
  bench("4 MB of small frames", () => read(small4), options);
  bench("1 MB in one frame", () => read(large1), options);
  bench("4 MB in one frame", () => read(large4), options);
});
