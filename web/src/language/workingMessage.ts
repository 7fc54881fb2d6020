// The line a language tool's panel shows while it works: its messages in turn.
import { useEffect, useState } from "react";
import { useT } from "../core/i18n/useT.ts";

const ROTATE_MS = 1800;

export function useRotatingMessage(active: boolean, keys: readonly string[]): string {
  const t = useT();
  const [index, setIndex] = useState(0);
  useEffect(() => {
    if (!active) return setIndex(0);
    const timer = setInterval(() => setIndex((i) => (i + 1) % keys.length), ROTATE_MS);
    return () => clearInterval(timer);
  }, [active, keys.length]);
  return t(keys[index % keys.length]!);
}
