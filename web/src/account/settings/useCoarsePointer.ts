// Whether the main pointer is coarse (a touch screen), kept up to date while the
// settings dialog is open.
import { useEffect, useState } from "react";

export function useCoarsePointer(): boolean {
  const query = typeof window.matchMedia === "function" ? window.matchMedia("(pointer: coarse)") : null;
  const [coarse, setCoarse] = useState(() => query?.matches ?? false);
  useEffect(() => {
    if (!query) return;
    const onChange = () => setCoarse(query.matches);
    query.addEventListener("change", onChange);
    return () => query.removeEventListener("change", onChange);
  }, [query?.media]);
  return coarse;
}
