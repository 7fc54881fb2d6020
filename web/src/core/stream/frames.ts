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

/** One frame that matters: it carried an id, an event, or both. */
export interface ParsedFrame {
  readonly id: string | null;
  readonly event: StreamEvent | null;
}

export class EventFrameParser {
  // Text of the frame being received, in the pieces it arrived in: joined once when the
  // frame ends, so a large frame arriving in many small reads costs linear time.
  private pending: string[] = [];
  // The last two characters received since the last frame end ("" when none).
  private last1 = "";
  private last2 = "";
  private lastId: string | null = null;

  /** The last "id:" value seen in any frame, skipped frames included. */
  get lastEventId(): string | null {
    return this.lastId;
  }

  /** Adds decoded text and returns every frame it completes, in order. */
  push(text: string): ParsedFrame[] {
    if (text === "") return [];
    const frames: ParsedFrame[] = [];
    let start = 0;
    for (let nl = text.indexOf("\n"); nl !== -1; nl = text.indexOf("\n", nl + 1)) {
      // A blank line ends here when this line end follows another one: "\n\n" or "\n\r\n".
      const c1 = this.charBefore(text, start, nl, 1);
      if (c1 === "\n" || (c1 === "\r" && this.charBefore(text, start, nl, 2) === "\n")) {
        this.pending.push(text.slice(start, nl + 1));
        this.handleFrame(this.pending.join(""), frames);
        this.pending = [];
        this.last1 = this.last2 = "";
        start = nl + 1;
      }
    }
    const rest = text.slice(start);
    if (rest !== "") {
      this.pending.push(rest);
      this.last2 = rest.length >= 2 ? rest[rest.length - 2]! : this.last1;
      this.last1 = rest[rest.length - 1]!;
    }
    return frames;
  }

  /** The character `back` places before `at` within the current frame ("" before its start). */
  private charBefore(text: string, start: number, at: number, back: 1 | 2): string {
    const i = at - back;
    if (i >= start) return text[i]!;
    if (start > 0) return ""; // a frame ended earlier in this text
    return i === -1 ? this.last1 : this.last2;
  }

  /** The body ended: a non-blank remainder is handled as a last frame. */
  finish(): ParsedFrame[] {
    const rest = this.pending.join("");
    this.pending = [];
    this.last1 = this.last2 = "";
    const frames: ParsedFrame[] = [];
    if (rest.trim() !== "") this.handleFrame(rest, frames);
    return frames;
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
