import fc from "fast-check";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EventFrameParser } from "./frames.ts";
import { readEventStream, SseStalledError, type StreamEvent } from "./reader.ts";

const encoder = new TextEncoder();

function bodyOf(chunks: Uint8Array[]): ReadableStream<Uint8Array> {
  return new ReadableStream({
    start(controller) {
      for (const c of chunks) controller.enqueue(c);
      controller.close();
    },
  });
}

async function readAll(chunks: Uint8Array[]) {
  const events: StreamEvent[] = [];
  const ids: string[] = [];
  const result = await readEventStream(bodyOf(chunks), {
    onEvent: (e) => events.push(e),
    onEventId: (id) => ids.push(id),
  });
  return { events, ids, lastEventId: result.lastEventId };
}

function cut(bytes: Uint8Array, points: number[]): Uint8Array[] {
  const sorted = [...new Set(points.map((p) => p % (bytes.length + 1)))].sort((a, b) => a - b);
  const out: Uint8Array[] = [];
  let from = 0;
  for (const p of [...sorted, bytes.length]) {
    out.push(bytes.slice(from, p));
    from = p;
  }
  return out;
}

// A recorded stream that exercises every framing rule at once: CR LF and LF line ends
// (mixed), data split over several lines, characters of two to four UTF-8 bytes, a
// comment, heartbeats in both forms, frames with an id but no JSON, an empty data
// frame, and a last frame that no blank line closes.
const RECORDED = [
  ": connected\n\n",
  'id: 1\r\ndata: {"type":"run_start","runId":"r1"}\r\n\r\n',
  'id: 2\ndata: {"type":"text_delta",\ndata:  "text":"naïve — 日本語 😀"}\n\n',
  'data: {"type":"heartbeat"}\n\n',
  "event: heartbeat\ndata: {}\n\n",
  "id: 3\r\ndata: not json at all\r\n\r\n",
  "id: 4\ndata:\n\n",
  'id: 5\r\ndata:{"type":"text_delta","text":"ж"}\n\r\n',
  'id: 6\ndata: {"type":"message_end"}',
].join("");

const RECORDED_EVENTS = [
  { data: { type: "run_start", runId: "r1" }, id: "1" },
  { data: { type: "text_delta", text: "naïve — 日本語 😀" }, id: "2" },
  { data: { type: "text_delta", text: "ж" }, id: "5" },
  { data: { type: "message_end" }, id: "6" },
];

describe("event-stream frames", () => {
  it("parses a recorded stream with every framing rule", async () => {
    const { events, ids, lastEventId } = await readAll([encoder.encode(RECORDED)]);
    expect(events).toEqual(RECORDED_EVENTS);
    // Ids of skipped frames (3, 4) count as the last event id too.
    expect(ids).toEqual(["1", "2", "3", "4", "5", "6"]);
    expect(lastEventId).toBe("6");
  });

  it.each([
    ["frame without data", "id: 9\n\n", [], "9"],
    ["blank data", "data:   \n\n", [], null],
    ["data that is not JSON", "data: {oops\n\n", [], null],
    ["JSON scalar", "data: 42\n\n", [{ data: 42, id: null }], null],
    ["two data lines joined with a line break", 'data: ["a",\ndata: "b"]\n\n', [{ data: ["a", "b"], id: null }], null],
    ["id value trimmed, last id line of a frame wins", 'id:  a \nid: b\ndata: 1\n\n', [{ data: 1, id: "b" }], "b"],
    ["blank lines between frames", "\n\n\ndata: 1\n\n\n\ndata: 2\n\n", [{ data: 1, id: null }, { data: 2, id: null }], null],
  ])("handles a %s", (_name, text, expected, lastId) => {
    const parser = new EventFrameParser();
    const events = [...parser.push(text), ...parser.finish()].flatMap((f) => (f.event ? [f.event] : []));
    expect(events).toEqual(expected);
    expect(parser.lastEventId).toBe(lastId);
  });

  it("yields the same events for any chunking of the recorded stream", async () => {
    const bytes = encoder.encode(RECORDED);
    await fc.assert(
      fc.asyncProperty(fc.array(fc.nat(bytes.length), { maxLength: 40 }), async (points) => {
        const { events, lastEventId } = await readAll(cut(bytes, points));
        expect(events).toEqual(RECORDED_EVENTS);
        expect(lastEventId).toBe("6");
      }),
      { numRuns: 300 },
    );
  });

  it("yields the sent events for any events, line ends and chunking", async () => {
    const payload = fc.record({ type: fc.constantFrom("text_delta", "thinking"), text: fc.string({ unit: "grapheme" }) });
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.tuple(payload, fc.boolean(), fc.boolean()), { maxLength: 12 }),
        fc.array(fc.nat(), { maxLength: 30 }),
        fc.boolean(),
        async (items, points, closeLast) => {
          let text = "";
          items.forEach(([data, crlf, pretty], i) => {
            const nl = crlf ? "\r\n" : "\n";
            const json = JSON.stringify(data, null, pretty ? 1 : undefined);
            text += `id: ${i}${nl}` + json.split("\n").map((l) => `data: ${l}${nl}`).join("");
            if (i < items.length - 1 || closeLast) text += nl;
          });
          const bytes = encoder.encode(text);
          const { events } = await readAll(cut(bytes, points));
          expect(events).toEqual(items.map(([data], i) => ({ data, id: String(i) })));
        },
      ),
      { numRuns: 200 },
    );
  });
});

describe("event-stream reader", () => {
  afterEach(() => vi.useRealTimers());

  it("reports a stall after the idle limit and cancels the body", async () => {
    vi.useFakeTimers();
    const cancel = vi.fn();
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(encoder.encode('id: 1\ndata: {"type":"text_delta","text":"hi"}\n\n'));
      },
      cancel,
    });
    const events: StreamEvent[] = [];
    const done = readEventStream(body, { idleLimitMs: 60_000, onEvent: (e) => events.push(e) });
    const caught = done.catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(events).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    const err = await caught;
    expect(err).toBeInstanceOf(SseStalledError);
    expect((err as SseStalledError).code).toBe("stream_stalled");
    expect((err as SseStalledError).idleMs).toBe(60_000);
    expect((err as Error).message).toBe(
      "The assistant stopped responding for 60 seconds. Check your connection and send the message again.",
    );
    expect(cancel).toHaveBeenCalled();
  });

  it("restarts the idle limit with every chunk", async () => {
    vi.useFakeTimers();
    let push!: (s: string) => void;
    let close!: () => void;
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        push = (s) => controller.enqueue(encoder.encode(s));
        close = () => controller.close();
      },
    });
    const events: StreamEvent[] = [];
    const done = readEventStream(body, { idleLimitMs: 1000, onEvent: (e) => events.push(e) });
    for (let i = 0; i < 5; i++) {
      await vi.advanceTimersByTimeAsync(900);
      push(`data: ${i}\n\n`);
    }
    close();
    await expect(done).resolves.toEqual({ lastEventId: null });
    expect(events.map((e) => e.data)).toEqual([0, 1, 2, 3, 4]);
  });

  it("stops at an abort without delivering later events", async () => {
    const controllerRef: { c?: ReadableStreamDefaultController<Uint8Array> } = {};
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        controllerRef.c = c;
      },
    });
    const abort = new AbortController();
    const events: StreamEvent[] = [];
    const done = readEventStream(body, {
      signal: abort.signal,
      onEvent: (e) => {
        events.push(e);
        abort.abort();
      },
    });
    controllerRef.c!.enqueue(encoder.encode("data: 1\n\ndata: 2\n\n"));
    await expect(done).rejects.toMatchObject({ name: "AbortError" });
    expect(events.map((e) => e.data)).toEqual([1]);
  });
});
