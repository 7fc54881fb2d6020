import { useCallback, useSyncExternalStore } from "react";
import { catalogues, type TParams } from "./t.ts";

/**
 * `t` for components: the component re-renders when the interface language or a
 * loaded catalogue changes. Returns a new function after each change so memoised
 * children that receive it re-render too.
 */
export function useT(): (key: string, params?: TParams) => string {
  const version = useSyncExternalStore(catalogues.subscribe, catalogues.version, catalogues.version);
  return useCallback((key: string, params?: TParams) => catalogues.t(key, params), [version]);
}

export function useInterfaceLanguage() {
  return useSyncExternalStore(catalogues.subscribe, catalogues.language, catalogues.language);
}
