// The outline: a round button at the bottom left of the surface that lists the
// document's headings; choosing one puts the caret at its start and shows it. The
// headings are read when the list opens, never while the writer types.
import { useState } from "react";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { ListTree } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/overlays.tsx";

export interface OutlineEntry {
  level: number;
  text: string;
  pos: number;
}

export function outlineOf(editor: Editor): OutlineEntry[] {
  const entries: OutlineEntry[] = [];
  editor.state.doc.descendants((node, pos) => {
    if (node.type.name === "heading") {
      entries.push({ level: Number(node.attrs.level) || 1, text: node.textContent.trim() || "—", pos });
      return false;
    }
    return node.isBlock && !node.isTextblock;
  });
  return entries;
}

export function OutlineButton({ editor }: { editor: Editor | null }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const entries = open && editor ? outlineOf(editor) : [];
  const go = (entry: OutlineEntry) => {
    if (!editor) return;
    const at = Math.min(entry.pos + 1, editor.state.doc.content.size);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)).scrollIntoView());
    editor.view.focus();
    setOpen(false);
  };
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger className="kc-outline-button" aria-label={t("editor.outline.label")} title={t("editor.outline.label")}>
        <ListTree size={17} aria-hidden="true" />
      </PopoverTrigger>
      <PopoverContent side="top" align="start" label={t("editor.outline.label")}>
        <div className="kc-outline">
          <p className="kc-outline__title">
            {t("editor.outline.label")} <span className="kc-outline__count">{entries.length}</span>
          </p>
          {entries.length === 0 ? (
            <p className="kc-outline__empty">{t("editor.outline.empty")}</p>
          ) : (
            <ul className="kc-outline__list">
              {entries.map((entry) => (
                <li key={entry.pos}>
                  <button type="button" className="kc-outline__entry" style={{ paddingLeft: 8 + (entry.level - 1) * 14 }} onClick={() => go(entry)}>
                    {entry.text}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}
