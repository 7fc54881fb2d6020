// What suggesting mode shows on the editing surface: the banner while the mode is on
// and the popover of a clicked suggestion. It also keeps the editor's tracking in step
// with the store, the signed-in writer and the module flag, and counts suggestions.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { Editor } from "@tiptap/core";
import { CheckCheck } from "lucide-react";
import { useStore } from "zustand";
import { useT } from "../../core/i18n/useT.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { authStore } from "../../core/session/authStore.ts";
import { editorStore, useEditorStore } from "../editorStore.ts";
import { colorForUser, listSuggestions, type Suggestion } from "./suggestionOps.ts";
import { followSuggestionCount } from "./suggestionCount.ts";
import "./trackChanges.css";

function useTrackingSync(editor: Editor): void {
  const suggestingMode = useEditorStore((s) => s.suggestingMode);
  const flagOff = useModuleFlags().suggestions === "off";
  const user = useStore(authStore, (s) => s.user);

  useEffect(() => {
    if (flagOff && editorStore.getState().suggestingMode) editorStore.getState().setSuggestingMode(false);
  }, [flagOff]);
  useEffect(() => {
    if (!editor.isDestroyed) editor.commands.setSuggesting(suggestingMode && !flagOff);
  }, [editor, suggestingMode, flagOff]);
  useEffect(() => {
    if (editor.isDestroyed) return;
    editor.commands.setSuggestingUser(user ? { id: user.id, name: user.email || user.id, color: colorForUser(user.id) } : null);
  }, [editor, user]);

  useEffect(() => followSuggestionCount(editor), [editor]);
}

interface PopoverAt {
  id: string;
  left: number;
  top: number;
}

function SuggestionPopover({ editor, at, onClose }: { editor: Editor; at: PopoverAt; onClose: () => void }) {
  const t = useT();
  const [suggestion, setSuggestion] = useState<Suggestion | null>(() => listSuggestions(editor.state.doc).find((s) => s.id === at.id) ?? null);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const follow = () => {
      const found = listSuggestions(editor.state.doc).find((s) => s.id === at.id) ?? null;
      if (!found) onClose();
      else setSuggestion(found);
    };
    editor.on("update", follow);
    return () => {
      editor.off("update", follow);
    };
  }, [editor, at.id, onClose]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      onClose();
      editor.commands.focus();
    };
    const node = ref.current;
    node?.addEventListener("keydown", onKey);
    return () => node?.removeEventListener("keydown", onKey);
  }, [editor, onClose]);

  if (!suggestion) return null;
  const when = suggestion.ts && !Number.isNaN(Date.parse(suggestion.ts)) ? new Date(suggestion.ts).toLocaleString() : "";
  const excerpt = suggestion.text.slice(0, 80);
  const run = (command: () => boolean) => {
    command();
    onClose();
    editor.commands.focus();
  };
  return createPortal(
    <div ref={ref} className="tc-popover" role="dialog" aria-label={t("editor.tc.popover_label")} style={{ left: at.left, top: at.top }}>
      <p className="tc-popover__who">
        <strong>{suggestion.authorName || suggestion.author}</strong>
        {when ? <span className="tc-popover__when">{when}</span> : null}
      </p>
      <p className="tc-popover__what">
        <span className="tc-popover__kind">{t(suggestion.type === "insertion" ? "editor.tc.kind_insertion" : "editor.tc.kind_deletion")}</span>{" "}
        {suggestion.type === "deletion" ? <s>{excerpt}</s> : <span>{excerpt}</span>}
      </p>
      <div className="tc-popover__actions">
        <button type="button" className="tc-popover__accept" onClick={() => run(() => editor.commands.acceptSuggestion(suggestion.id))}>
          {t("editor.tc.accept")}
        </button>
        <button type="button" onClick={() => run(() => editor.commands.rejectSuggestion(suggestion.id))}>
          {t("editor.tc.reject")}
        </button>
        <button
          type="button"
          className="tc-popover__all"
          aria-label={t("editor.tc.accept_all")}
          title={t("editor.tc.accept_all")}
          onClick={() => run(() => editor.commands.acceptAllSuggestions())}
        >
          <CheckCheck size={14} aria-hidden="true" />
        </button>
      </div>
    </div>,
    document.body,
  );
}

export function TrackChangesControls({ editor }: { editor: Editor; documentId: string }) {
  const t = useT();
  useTrackingSync(editor);
  const suggesting = useEditorStore((s) => s.suggestingMode);
  const [popover, setPopover] = useState<PopoverAt | null>(null);
  const close = useRef(() => setPopover(null)).current;

  useEffect(() => {
    const dom = editor.view.dom as HTMLElement;
    const onClick = (event: MouseEvent) => {
      const target = (event.target as Element | null)?.closest?.("[data-tc-id]");
      const id = target?.getAttribute("data-tc-id");
      if (!target || !id) {
        setPopover(null);
        return;
      }
      const rect = target.getBoundingClientRect();
      setPopover({ id, left: rect.left, top: rect.bottom + 6 });
    };
    const onScroll = () => setPopover(null);
    dom.addEventListener("click", onClick);
    window.addEventListener("resize", onScroll);
    return () => {
      dom.removeEventListener("click", onClick);
      window.removeEventListener("resize", onScroll);
    };
  }, [editor]);

  return (
    <>
      {suggesting ? (
        <div className="tc-banner" role="status">
          {t("editor.tc.suggesting_banner")}
        </div>
      ) : null}
      {popover ? <SuggestionPopover key={popover.id} editor={editor} at={popover} onClose={close} /> : null}
    </>
  );
}
