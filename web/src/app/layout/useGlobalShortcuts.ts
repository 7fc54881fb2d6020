import { useEffect } from "react";
import { useNavigate } from "react-router";
import { hotkeyFromEvent, normalizeHotkey } from "../../core/ui/hotkeys.ts";
import { uiStore } from "../../core/ui/uiStore.ts";

const FEEDBACK_CHORD_MS = 1500;

function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === "TEXTAREA" || tag === "SELECT") return true;
  if (tag !== "INPUT") return false;
  const type = (target as HTMLInputElement).type;
  return !["button", "checkbox", "radio", "submit", "reset", "range", "color", "file"].includes(type);
}

/**
 * Window-level shortcuts of the signed-in app, matched against the current hotkey
 * table; "?" then "b" outside text opens the bug-report dialog.
 */
export function useGlobalShortcuts(searchSurfaceOff: boolean) {
  const navigate = useNavigate();
  useEffect(() => {
    let questionAt = -Infinity;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const pressed = hotkeyFromEvent(event);
      if (pressed === "") return;
      const { hotkeys, openCommandPalette, openFeedbackModal } = uiStore.getState();
      const is = (action: keyof typeof hotkeys) => normalizeHotkey(hotkeys[action]) === pressed;
      const act = (run: () => void) => {
        event.preventDefault();
        run();
      };
      if (is("commandPalette")) return act(() => openCommandPalette());
      if (is("openSearch") && !searchSurfaceOff) return act(() => navigate("/search"));
      if (is("newDocument")) return act(() => navigate("/documents/new"));
      if (is("newChat")) return act(() => navigate("/cowriter"));
      if (is("uploadPdf")) return act(() => navigate("/library?upload=true"));
      if (isTextTarget(event.target) || event.metaKey || event.ctrlKey || event.altKey) return;
      if (event.key === "?") {
        questionAt = event.timeStamp;
        return;
      }
      if (event.key.toLowerCase() === "b" && event.timeStamp - questionAt <= FEEDBACK_CHORD_MS) {
        questionAt = -Infinity;
        openFeedbackModal("bug");
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [navigate, searchSurfaceOff]);
}
