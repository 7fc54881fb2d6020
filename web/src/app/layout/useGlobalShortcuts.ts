import { useEffect } from "react";
import { useNavigate } from "react-router";
import { hotkeyFromEvent, normalizeHotkey, type HotkeyActionId } from "../../core/ui/hotkeys.ts";
import { feedbackDialog, openSettingsModal, settingsDialog } from "../../account/index.ts";
import { isDialogAvailable } from "../../core/ui/dialogs.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { isTypingTarget } from "../../core/ui/typingTarget.ts";
import { commandPalette } from "../../core/ui/commandPalette.ts";

const FEEDBACK_CHORD_MS = 1500;

/**
 * Window-level shortcuts of the signed-in app, matched against the current hotkey
 * table; "?" then "b" outside text opens the bug-report dialog. A shortcut whose
 * dialog is not built does nothing (the browser keeps the keys).
 */
export function useGlobalShortcuts(searchSurfaceOff: boolean) {
  const navigate = useNavigate();
  useEffect(() => {
    let questionAt = -Infinity;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const pressed = hotkeyFromEvent(event);
      if (pressed === "") return;
      const { hotkeys } = hotkeyStore.getState();
      const is = (action: HotkeyActionId) => normalizeHotkey(hotkeys[action]) === pressed;
      const act = (run: () => void) => {
        event.preventDefault();
        run();
      };
      if (is("commandPalette") && isDialogAvailable(commandPalette)) return act(() => commandPalette.open({ mode: "commands" }));
      // The account menu shows this shortcut beside "Settings".
      if (pressed === "Mod+," && isDialogAvailable(settingsDialog)) return act(() => openSettingsModal("general"));
      if (is("openSearch") && !searchSurfaceOff) return act(() => navigate("/search"));
      if (is("newDocument")) return act(() => navigate("/documents/new"));
      if (is("newChat")) return act(() => navigate("/cowriter"));
      if (is("uploadPdf")) return act(() => navigate("/library?upload=true"));
      if (isTypingTarget(event.target) || event.metaKey || event.ctrlKey || event.altKey) return;
      if (event.key === "?") {
        questionAt = event.timeStamp;
        return;
      }
      if (event.key.toLowerCase() === "b" && event.timeStamp - questionAt <= FEEDBACK_CHORD_MS) {
        questionAt = -Infinity;
        if (isDialogAvailable(feedbackDialog)) feedbackDialog.open({ mode: "bug" });
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [navigate, searchSurfaceOff]);
}
