// The stand-in's state file: the kept stores as JSON (Maps and Sets tagged so they come
// back as such), written to a temporary file and renamed, so a crash mid-write leaves
// the previous state whole. A file that cannot be read is moved aside, never
// overwritten, and the stand-in starts empty.
import fs from "node:fs";
import path from "node:path";

const FORMAT = 1;
const SAVE_DELAY_MS = 150;

export function encodeState(value: unknown): unknown {
  if (value instanceof Map) return { $map: [...value].map(([k, v]) => [encodeState(k), encodeState(v)]) };
  if (value instanceof Set) return { $set: [...value].map(encodeState) };
  if (Array.isArray(value)) return value.map(encodeState);
  if (typeof value === "object" && value !== null) {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = encodeState(v);
    return out;
  }
  return value;
}

export function decodeState(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(decodeState);
  if (typeof value === "object" && value !== null) {
    const record = value as Record<string, unknown>;
    const keys = Object.keys(record);
    if (keys.length === 1 && Array.isArray(record.$map)) {
      return new Map((record.$map as unknown[][]).map(([k, v]) => [decodeState(k), decodeState(v)]));
    }
    if (keys.length === 1 && Array.isArray(record.$set)) return new Set((record.$set as unknown[]).map(decodeState));
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(record)) out[k] = decodeState(v);
    return out;
  }
  return value;
}

export class StateFile {
  /** Stores as read from the file, still encoded; kept for stores nobody opened yet. */
  private readonly saved: Record<string, unknown>;
  private timer: NodeJS.Timeout | null = null;
  private pending: (() => Record<string, unknown>) | null = null;

  constructor(readonly file: string) {
    this.saved = this.read();
  }

  loaded(name: string): unknown {
    return name in this.saved ? decodeState(this.saved[name]) : undefined;
  }

  /** Drops what was read from the file (a reset starts every store afresh). */
  forget(): void {
    for (const name of Object.keys(this.saved)) delete this.saved[name];
  }

  scheduleSave(collect: () => Record<string, unknown>): void {
    this.pending = collect;
    if (this.timer) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      const next = this.pending;
      this.pending = null;
      if (next) this.saveNow(next());
    }, SAVE_DELAY_MS);
  }

  saveNow(stores: Record<string, unknown>): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.pending = null;
    for (const [name, value] of Object.entries(stores)) this.saved[name] = encodeState(value);
    const text = JSON.stringify({ format: FORMAT, stores: this.saved });
    fs.mkdirSync(path.dirname(this.file), { recursive: true, mode: 0o700 });
    const temporary = `${this.file}.${process.pid}.tmp`;
    fs.writeFileSync(temporary, text, { mode: 0o600 });
    fs.renameSync(temporary, this.file);
  }

  private read(): Record<string, unknown> {
    let text: string;
    try {
      text = fs.readFileSync(this.file, "utf8");
    } catch (err) {
      if ((err as NodeJS.ErrnoException).code === "ENOENT") return {};
      throw err;
    }
    try {
      const parsed = JSON.parse(text) as { format?: unknown; stores?: unknown };
      if (parsed.format === FORMAT && typeof parsed.stores === "object" && parsed.stores !== null) {
        return { ...(parsed.stores as Record<string, unknown>) };
      }
    } catch {
      // Falls through to moving the file aside.
    }
    const aside = `${this.file}.unreadable-${Date.now()}`;
    fs.renameSync(this.file, aside);
    console.error(`stand-in: could not read the state file; moved it to ${aside} and started empty`);
    return {};
  }
}
