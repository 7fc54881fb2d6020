// The probe's timings of typed keys (web/src/app/bench/writerBenchProbe.ts), split
// into where each key's time went. Shared by the shell and the Chromium drivers.

/** What the benches type: a phrase at the end of the document, again and again. */
export const TYPED_TEXT = "typing in a long document ";
/** Sustained typing writes sentences and paragraphs, as a writer does ("\n" presses Return). */
export const SUSTAINED_TEXT = "the results suggest that second language writers revise more when feedback is clear\n";

/** One key as the probe reports it; times in ms since the epoch. */
export interface ProbeKey {
  n: number;
  key: string;
  down: number;
  dispatched?: number;
  work: number | null;
  frame?: number;
  painted: number | null;
}

export interface KeyBreakdown {
  /** The page's keydown event -> the frame that shows the character is finished. */
  downToPaint: number[];
  /** The editor's own work: transaction, listeners, DOM update, layout. */
  work: number[];
  /** keydown -> the key's transaction begins (input events, the browser's own editing). */
  downToDispatch: number[];
  /** The work done -> the next frame's animation callbacks (waiting for a frame). */
  workToFrame: number[];
  /** Animation callbacks -> the frame finished (style, layout and paint of the update). */
  frameToPaint: number[];
}

export function emptyBreakdown(): KeyBreakdown {
  return { downToPaint: [], work: [], downToDispatch: [], workToFrame: [], frameToPaint: [] };
}

/** Adds a painted key's figures; false for a key that produced no transaction. */
export function addKey(into: KeyBreakdown, key: ProbeKey): boolean {
  if (key.painted === null || key.work === null) return false;
  into.downToPaint.push(key.painted - key.down);
  into.work.push(key.work);
  if (key.dispatched !== undefined && key.frame !== undefined) {
    into.downToDispatch.push(key.dispatched - key.down);
    into.workToFrame.push(key.frame - (key.dispatched + key.work));
    into.frameToPaint.push(key.painted - key.frame);
  }
  return true;
}
