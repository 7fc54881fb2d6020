// Incremental parser of server-sent event frames. Text goes in as it arrives (any
// chunking); complete frames come out. A frame ends at a blank line (LF or CR LF line
// ends, mixed freely); its "data:" lines are joined with line breaks, trimmed and parsed
// as JSON. Frames without data, with empty data or with data that is not JSON are
// skipped, but an "id:" they carry still counts as the last event id. Heartbeats are
// dropped here so no consumer ever sees them.

export interface StreamEvent {
  /** The parsed JSON payload of the frame. */
  readonly data: unknown;
  /** The frame's own "id:" value, or null when it carried none. */
  readonly id: string | null;
}

const LF = 10;
const CR = 13;

/** One frame that matters: it carried an id, an event, or both. */
export interface ParsedFrame {
  readonly id: string | null;
  readonly event: StreamEvent | null;
}

export class EventFrameParser {
  private buffer = "";
  // Position from which the buffer has not yet been searched for a frame end.
  private scanFrom = 0;
  private lastId: string | null = null;

  /** The last "id:" value seen in any frame, skipped frames included. */
  get lastEventId(): string | null {
    return this.lastId;
  }

  /** Adds decoded text and returns every frame it completes, in order. */
  push(text: string): ParsedFrame[] {
    if (text === "") return [];
    const buffer = this.buffer + text;
    const frames: ParsedFrame[] = [];
    let frameStart = 0;
    // A blank line is a "\n" followed by "\n" or "\r\n"; one that completes with the new
    // text starts at most two characters before the old end of the buffer.
    let nl = buffer.indexOf("\n", Math.max(0, this.scanFrom - 2));
    while (nl !== -1) {
      const next = buffer.charCodeAt(nl + 1);
      let end = -1;
      if (next === LF) end = nl + 2;
      else if (next === CR && buffer.charCodeAt(nl + 2) === LF) end = nl + 3;
      if (end !== -1) {
        // The frame's text ends before the line end that precedes the blank line.
        const textEnd = nl > frameStart && buffer.charCodeAt(nl - 1) === CR ? nl - 1 : nl;
        this.handleFrame(buffer.slice(frameStart, textEnd), frames);
        frameStart = end;
        nl = buffer.indexOf("\n", end);
      } else {
        nl = buffer.indexOf("\n", nl + 1);
      }
    }
    // One slice per push keeps the work linear in the text received.
    this.buffer = frameStart > 0 ? buffer.slice(frameStart) : buffer;
    this.scanFrom = this.buffer.length;
    return frames;
  }

  /** The body ended: a non-blank remainder is handled as a last frame. */
  finish(): ParsedFrame[] {
    const rest = this.buffer;
    this.buffer = "";
    this.scanFrom = 0;
    const events: ParsedFrame[] = [];
    if (rest.trim() !== "") this.handleFrame(rest, events);
    return events;
  }

  private handleFrame(frame: string, out: ParsedFrame[]): void {
    const parsed = parseFrame(frame);
    if (parsed.id !== null) this.lastId = parsed.id;
    if (parsed.id !== null || parsed.event !== null) out.push(parsed);
  }
}

function parseFrame(frame: string): ParsedFrame {
  let data: string[] | null = null;
  let id: string | null = null;
  let eventName: string | null = null;
  for (const line of frame.split(/\r?\n/)) {
    if (line.startsWith("data:")) {
      (data ??= []).push(line.slice(5).replace(/^[ \t]+/, ""));
    } else if (line.startsWith("id:")) {
      id = line.slice(3).trim();
    } else if (line.startsWith("event:")) {
      eventName = line.slice(6).trim();
    }
    // Comment lines (":") and unknown fields are ignored.
  }
  if (data === null || eventName === "heartbeat") return { id, event: null };
  const joined = data.join("\n").trim();
  if (joined === "") return { id, event: null };
  let parsed: unknown;
  try {
    parsed = JSON.parse(joined);
  } catch {
    return { id, event: null };
  }
  return { id, event: isHeartbeat(parsed) ? null : { data: parsed, id } };
}

function isHeartbeat(value: unknown): boolean {
  return typeof value === "object" && value !== null && (value as { type?: unknown }).type === "heartbeat";
}
