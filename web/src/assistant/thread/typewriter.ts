// Reveals streamed text at a reading pace: every 24 ms a few more characters, more when
// much is left, so a burst of text never lags far behind. Text already there when the
// view opens shows at once; a shorter text (a new run) starts over.
import { useEffect, useRef, useState } from "react";

export const TYPEWRITER_TICK_MS = 24;

/** Characters shown after one tick. */
export function nextShown(shown: number, total: number): number {
  const remaining = total - shown;
  return remaining <= 0 ? total : Math.min(total, shown + Math.max(2, Math.ceil(remaining / 18)));
}

export function useTypewriter(text: string): string {
  const [shown, setShown] = useState(text.length);
  const last = useRef(text);
  useEffect(() => {
    if (text.length < last.current.length || !text.startsWith(last.current.slice(0, Math.min(shown, text.length)))) setShown(0);
    last.current = text;
  }, [text]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    if (shown >= text.length) return;
    const timer = setTimeout(() => setShown((s) => nextShown(s, text.length)), TYPEWRITER_TICK_MS);
    return () => clearTimeout(timer);
  }, [shown, text]);
  return text.slice(0, Math.min(shown, text.length));
}
