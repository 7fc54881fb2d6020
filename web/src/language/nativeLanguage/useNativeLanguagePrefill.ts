// Offers a likely native language to an empty field: the keyboard language first
// (in the desktop shell), then the browser's languages. A choice already made stays.
import { useEffect } from "react";
import { keyboardLanguage } from "../../core/desktop/nativeBridge.ts";
import { browserLanguages, firstAcceptable } from "./l1Client.ts";

export function useNativeLanguagePrefill(
  setValue: (update: (current: string) => string) => void,
  accept?: (code: string) => boolean,
  enabled = true,
): void {
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    void keyboardLanguage()
      .catch(() => null)
      .then((keyboard) => {
        if (!live) return;
        const code = firstAcceptable([keyboard], accept) ?? firstAcceptable(browserLanguages(), accept);
        if (code) setValue((current) => (current === "" ? code : current));
      });
    return () => {
      live = false;
    };
    // Once on mount while enabled: a later filter or setter does not offer again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled]);
}
