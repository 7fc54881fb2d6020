// The cross-reference picker: every figure, table and section of the document, in
// order; choosing one inserts a reference whose label follows the target from then on.
import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import type { Editor } from "@tiptap/core";
import { Heading, Image, Table } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { editorStore } from "../editorStore.ts";
import { CROSSREF_OPEN } from "./xrefEvents.ts";
import { collectXrefTargets, newXrefId, type XrefTarget } from "./xrefTargets.ts";

const ICONS = { figure: Image, table: Table, section: Heading } as const;

/** Inserts a reference to the target as it stands in the current document (found by id, else by type and label). */
export function insertReferenceTo(editor: Editor, chosen: XrefTarget): boolean {
  const now = collectXrefTargets(editor.state.doc);
  const target = now.find((t) => (chosen.id ? t.id === chosen.id : t.type === chosen.type && t.label === chosen.label));
  if (!target) return false;
  let id = target.id;
  const chain = editor.chain().focus();
  if (!id) {
    if (target.type === "figure") return false;
    id = newXrefId();
    chain.assignXrefId(target.pos, id);
  }
  return chain.insertCrossReference({ targetType: target.type, targetId: id }).run();
}

export function CrossRefPicker({ editor }: { editor: Editor | null }) {
  const t = useT();
  const [targets, setTargets] = useState<XrefTarget[] | null>(null);
  const [active, setActive] = useState(0);

  useEffect(() => {
    if (!editor) return;
    const open = () => {
      if (editorStore.getState().editorInstance !== editor || editor.isDestroyed) return;
      setTargets(collectXrefTargets(editor.state.doc));
      setActive(0);
    };
    window.addEventListener(CROSSREF_OPEN, open);
    return () => window.removeEventListener(CROSSREF_OPEN, open);
  }, [editor]);

  if (!editor || !targets || editor.isDestroyed) return null;
  const close = () => {
    setTargets(null);
    editor.commands.focus();
  };
  let left = 24;
  let top = 96;
  try {
    const c = editor.view.coordsAtPos(editor.state.selection.from);
    left = c.left;
    top = c.bottom + 6;
  } catch {
    // No caret on screen: the fixed corner.
  }
  const choose = (target: XrefTarget) => {
    setTargets(null);
    insertReferenceTo(editor, target);
  };
  return createPortal(
    <div
      className="kestro-xref-picker"
      role="listbox"
      aria-label={t("editor.xref.picker_label")}
      tabIndex={-1}
      ref={(el) => el?.focus()}
      style={{ position: "fixed", left, top }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          close();
        } else if (e.key === "ArrowDown") {
          e.preventDefault();
          setActive((i) => Math.min(targets.length - 1, i + 1));
        } else if (e.key === "ArrowUp") {
          e.preventDefault();
          setActive((i) => Math.max(0, i - 1));
        } else if (e.key === "Enter" && targets[active]) {
          e.preventDefault();
          choose(targets[active]!);
        }
      }}
      onBlur={(e) => {
        if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setTargets(null);
      }}
    >
      <p className="kestro-xref-picker__title">{t("editor.xref.picker_label")}</p>
      {targets.length === 0 ? <p className="kestro-xref-picker__empty">{t("editor.xref.empty")}</p> : null}
      {targets.map((target, i) => {
        const Icon = ICONS[target.type];
        return (
          <div
            key={`${target.type}:${target.pos}`}
            role="option"
            aria-selected={i === active}
            className="kestro-xref-picker__item"
            onMouseEnter={() => setActive(i)}
            onMouseDown={(e) => {
              e.preventDefault();
              choose(target);
            }}
          >
            <Icon size={14} aria-hidden="true" />
            <span className="kestro-xref-picker__label">{target.label}</span>
            <span className="kestro-xref-picker__preview">{target.preview}</span>
          </div>
        );
      })}
    </div>,
    document.body,
  );
}
