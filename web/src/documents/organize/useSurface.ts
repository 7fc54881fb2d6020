// Marks what the main area shows while a page is open.
import { useEffect } from "react";
import { uiStore, type ActiveSurface } from "../../core/ui/uiStore.ts";

export function useActiveSurface(surface: ActiveSurface): void {
  const key = JSON.stringify(surface);
  useEffect(() => {
    const value = JSON.parse(key) as ActiveSurface;
    uiStore.getState().setActiveSurface(value);
    return () => uiStore.getState().releaseActiveSurface(value);
  }, [key]);
}
