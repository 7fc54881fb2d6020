// The find bar: opened by the page's find event, it searches the document's own text
// (never the panels around it). Enter finds the next match, Shift+Enter the previous,
// Escape closes and hands the caret back to the text.
import { useEffect, useRef, useState } from "react";
import type { Editor } from "@tiptap/core";
import { ChevronDown, ChevronUp, X } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { useWorkspacePane } from "../workspace/paneContext.ts";
import { clearMatchMark, FIND_OPEN_EVENT, FIND_QUERY_LIMIT, findNext } from "./find.ts";

export function FindBar({ editor }: { editor: Editor | null }) {
  const t = useT();
  const { shown } = useWorkspacePane();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [missing, setMissing] = useState(false);
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!shown) return;
    const onOpen = (event: Event) => {
      const detail = (event as CustomEvent<{ query?: unknown }>).detail;
      setQuery(typeof detail?.query === "string" ? detail.query : "");
      setMissing(false);
      setOpen(true);
      requestAnimationFrame(() => {
        input.current?.focus();
        input.current?.select();
      });
    };
    window.addEventListener(FIND_OPEN_EVENT, onOpen);
    return () => window.removeEventListener(FIND_OPEN_EVENT, onOpen);
  }, [shown]);

  if (!open || !editor) return null;
  const find = (backwards: boolean) => {
    if (query.trim() === "") return;
    setMissing(!findNext(editor, query, backwards));
  };
  const close = () => {
    clearMatchMark();
    setOpen(false);
    editor.commands.focus();
  };
  return (
    <div className="kc-find" role="search" aria-label={t("editor.document_menu.find_in_text")}>
      <input
        ref={input}
        className="kc-input kc-find__input"
        aria-label={t("editor.document_menu.find_in_text")}
        placeholder={t("editor.document_menu.find_in_text")}
        value={query}
        maxLength={FIND_QUERY_LIMIT}
        onChange={(e) => {
          setQuery(e.target.value);
          setMissing(false);
          clearMatchMark();
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            find(e.shiftKey);
          } else if (e.key === "Escape") {
            e.preventDefault();
            close();
          }
        }}
      />
      {missing ? (
        <span className="kc-find__status" role="status">
          {t("editor.find.no_matches")}
        </span>
      ) : null}
      <button type="button" className="kc-tool" aria-label={t("editor.document_menu.find_previous")} title={t("editor.document_menu.find_previous")} onClick={() => find(true)}>
        <ChevronUp size={15} aria-hidden="true" />
      </button>
      <button type="button" className="kc-tool" aria-label={t("editor.document_menu.find_next")} title={t("editor.document_menu.find_next")} onClick={() => find(false)}>
        <ChevronDown size={15} aria-hidden="true" />
      </button>
      <button type="button" className="kc-tool" aria-label={t("common.dismiss")} title={t("common.dismiss")} onClick={close}>
        <X size={15} aria-hidden="true" />
      </button>
    </div>
  );
}
