// The visual equation editor: a popover under a formula with a math input field that
// edits its LaTeX. The field's code (and its fonts) load the first time it opens.
// Sounds are off and the on-screen keyboard appears only on request.
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { Editor } from "@tiptap/core";
import { useT } from "../../core/i18n/useT.ts";
import { editorStore } from "../editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { EQUATION_EDITOR_OPEN, type EquationTarget } from "./equationEvents.ts";

type MathField = HTMLElement & { value: string; mathVirtualKeyboardPolicy?: string };

let fieldClass: Promise<new () => MathField> | null = null;

/** The math field's element class, loaded once. */
export function loadMathField(): Promise<new () => MathField> {
  fieldClass ??= Promise.all([import("mathlive"), import("katex/dist/katex.min.css")])
    .then(([m]) => {
      const F = m.MathfieldElement;
      // KaTeX's stylesheet (bundled with the app) declares the same font faces, so the
      // field needs no fonts fetched from elsewhere; sounds stay off.
      F.fontsDirectory = null;
      F.soundsDirectory = null;
      F.keypressSound = null;
      F.plonkSound = null;
      return F as unknown as new () => MathField;
    })
    .catch((error: unknown) => {
      fieldClass = null;
      throw error;
    });
  return fieldClass;
}

export type ApplyResult = { kind: "replace"; text: string } | { kind: "delete" } | { kind: "refused" };

/** What Apply does with the field's value; a "$" would end the formula early, so it is refused. */
export function equationApplyResult(value: string): ApplyResult {
  const trimmed = value.trim();
  if (trimmed === "") return { kind: "delete" };
  if (trimmed.includes("$")) return { kind: "refused" };
  return { kind: "replace", text: `$${trimmed}$` };
}

/** Under the typeset formula (its source text is hidden, so has no box of its own), else under its start. */
function anchorOf(editor: Editor, from: number): { left: number; bottom: number } | null {
  for (const el of editor.view.dom.querySelectorAll<HTMLElement>(".kestro-math-render")) {
    if (editor.view.posAtDOM(el, 0) === from) return el.getBoundingClientRect();
  }
  try {
    return editor.view.coordsAtPos(Math.min(from, editor.state.doc.content.size));
  } catch {
    return null;
  }
}

export function EquationEditor({ editor }: { editor: Editor | null }) {
  const t = useT();
  const [target, setTarget] = useState<EquationTarget | null>(null);
  const [loadFailed, setLoadFailed] = useState(false);
  const [refused, setRefused] = useState(false);
  const host = useRef<HTMLDivElement>(null);
  const field = useRef<MathField | null>(null);
  const range = useRef<{ from: number; to: number } | null>(null);

  useEffect(() => {
    if (!editor) return;
    const open = (event: Event) => {
      if (editorStore.getState().editorInstance !== editor) return;
      const detail = (event as CustomEvent<EquationTarget>).detail;
      range.current = { from: detail.from, to: detail.to };
      setRefused(false);
      setLoadFailed(false);
      setTarget(detail);
    };
    window.addEventListener(EQUATION_EDITOR_OPEN, open);
    return () => window.removeEventListener(EQUATION_EDITOR_OPEN, open);
  }, [editor]);

  // The range follows edits made while the editor is open; once it collapses there is nothing to edit.
  useEffect(() => {
    if (!editor || !target) return;
    const follow = ({ transaction }: { transaction: import("@tiptap/pm/state").Transaction }) => {
      const r = range.current;
      if (!r || !transaction.docChanged) return;
      const from = transaction.mapping.map(r.from, 1);
      const to = transaction.mapping.map(r.to, -1);
      if (to <= from) close(false);
      else range.current = { from, to };
    };
    editor.on("transaction", follow);
    return () => void editor.off("transaction", follow);
  });

  useEffect(() => {
    if (!target) return;
    let cancelled = false;
    loadMathField().then(
      (Field) => {
        if (cancelled || !host.current) return;
        const f = new Field();
        f.value = target.latex;
        f.mathVirtualKeyboardPolicy = "manual";
        f.className = "kestro-equation-editor__field";
        f.setAttribute("aria-label", t("editor.math.popover_label"));
        host.current.replaceChildren(f);
        field.current = f;
        f.focus();
      },
      () => !cancelled && setLoadFailed(true),
    );
    return () => {
      cancelled = true;
      field.current = null;
    };
    // Only a new target builds a new field.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [target]);

  function close(refocus = true) {
    setTarget(null);
    range.current = null;
    if (refocus && editor && !editor.isDestroyed) editor.commands.focus();
  }

  function apply() {
    const r = range.current;
    if (!editor || !r || !field.current) return;
    const result = equationApplyResult(field.current.value);
    if (result.kind === "refused") {
      setRefused(true);
      return;
    }
    const chain = editor.chain().focus();
    if (result.kind === "delete") chain.deleteRange(r).run();
    else chain.insertContentAt(r, result.text).run();
    close(false);
  }

  if (!editor || !target || editor.isDestroyed) return null;
  const coords = anchorOf(editor, range.current?.from ?? target.from);
  if (!coords) return null;
  return createPortal(
    <div
      className="kestro-equation-editor"
      role="dialog"
      aria-label={t("editor.math.popover_label")}
      style={{ position: "fixed", left: coords.left, top: coords.bottom + 8 }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          close();
        } else if (e.key === "Enter" && !e.shiftKey) {
          e.preventDefault();
          e.stopPropagation();
          apply();
        }
      }}
    >
      <div ref={host} className="kestro-equation-editor__host">
        {loadFailed ? <span role="alert">{t("editor.math.load_failed")}</span> : <span aria-busy="true">…</span>}
      </div>
      {refused ? (
        <p className="kestro-equation-editor__hint" role="alert">
          {t("editor.math.dollar_refused")}
        </p>
      ) : null}
      <div className="kestro-equation-editor__actions">
        <Button type="button" variant="ghost" size="sm" onClick={() => close()}>
          {t("editor.math.cancel")}
        </Button>
        <Button type="button" variant="brand" size="sm" onClick={apply}>
          {t("editor.math.apply")}
        </Button>
      </div>
    </div>,
    document.body,
  );
}
