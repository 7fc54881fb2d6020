// The in-editor synonym popover: opened on a word by its key or the selection menu,
// placed under the word, with the word highlighted; a chosen alternative replaces the
// word as a proposed edit. It closes on Escape, a press outside, another writer, or
// when the word's range collapses.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { Decoration, DecorationSet } from "@tiptap/pm/view";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { SynonymList } from "./SynonymList.tsx";
import { useSynonymLookup } from "./synonymLookup.ts";
import { replaceWithSynonym, spotOf } from "./synonymApply.ts";
import { closeSynonymPopover, mapTarget, synonymPopoverStore } from "./synonymPopover.ts";
import type { Register } from "./rules.ts";
import "./paraphrase.css";

export const synonymHighlightKey = new PluginKey<DecorationSet>("kestroSynonymWordHighlight");
const GAP_PX = 8;

/** Marks the open word; the marks follow edits until the popover closes. */
function highlightPlugin(from: number, to: number): Plugin<DecorationSet> {
  return new Plugin<DecorationSet>({
    key: synonymHighlightKey,
    state: {
      init: (_, state) => DecorationSet.create(state.doc, [Decoration.inline(from, to, { class: "kestro-hl-synonym" })]),
      apply: (tr, set) => set.map(tr.mapping, tr.doc),
    },
    props: { decorations: (state) => synonymHighlightKey.getState(state) },
  });
}

export function SynonymPopoverHost() {
  const t = useT();
  const active = synonymPopoverStore((s) => s.active);
  const editor = synonymPopoverStore((s) => s.editor);
  const owner = authStore((s) => s.user?.id ?? null);
  const [register, setRegister] = useState<Register | null>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const openedFor = useRef(owner);

  // Another writer: the popover belonged to the one before.
  useEffect(() => {
    if (openedFor.current !== owner) closeSynonymPopover();
    openedFor.current = owner;
  }, [owner]);

  // A new word starts in no register.
  useEffect(() => setRegister(null), [active?.word]);

  // The range follows edits; the highlight is there while the popover is.
  useEffect(() => {
    if (!active || !editor || editor.isDestroyed) return;
    editor.registerPlugin(highlightPlugin(active.from, active.to));
    const onTransaction = ({ transaction }: { transaction: { docChanged: boolean; mapping: { map(pos: number, assoc: number): number } } }) => {
      if (!transaction.docChanged) return;
      const current = synonymPopoverStore.getState().active;
      if (!current) return;
      const next = mapTarget(current, (pos, assoc) => transaction.mapping.map(pos, assoc));
      if (next) synonymPopoverStore.setState({ active: next });
      else closeSynonymPopover();
    };
    editor.on("transaction", onTransaction);
    return () => {
      editor.off("transaction", onTransaction);
      if (!editor.isDestroyed) editor.unregisterPlugin(synonymHighlightKey);
    };
    // Registered once per opening; later range changes come from the mapping above.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, active?.word, active?.trigger, active === null]);

  // Below the word, kept there on resize and any scroll.
  useLayoutEffect(() => {
    if (!active || !editor || editor.isDestroyed) return setPlace(null);
    const measure = () => {
      if (editor.isDestroyed) return;
      const start = editor.view.coordsAtPos(active.from);
      setPlace({ left: start.left, top: start.bottom + GAP_PX });
    };
    measure();
    window.addEventListener("resize", measure);
    window.addEventListener("scroll", measure, true);
    return () => {
      window.removeEventListener("resize", measure);
      window.removeEventListener("scroll", measure, true);
    };
  }, [active, editor]);

  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        e.preventDefault();
        closeSynonymPopover();
      }
    };
    const onPointer = (e: PointerEvent) => {
      if (box.current && e.target instanceof Node && !box.current.contains(e.target)) closeSynonymPopover();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerdown", onPointer, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerdown", onPointer, true);
    };
  }, [active !== null]);

  const lookup = useSynonymLookup(active?.word ?? "", active?.context ?? "", register, t("synonyms.error.fallback"));
  if (!active || !editor || !place) return null;

  const choose = (word: string, chosenRegister: string) => {
    const now = synonymPopoverStore.getState().active;
    const same = now && now.word === active.word && now.context === active.context && now.from === active.from && now.to === active.to;
    const fits = same && lookup.answer?.source.toLowerCase() === active.word.toLowerCase() && (authStore.getState().user?.id ?? null) === openedFor.current;
    replaceWithSynonym(fits ? spotOf(editor, active.word, active) : null, word, chosenRegister, t);
    closeSynonymPopover();
  };

  return (
    <div
      ref={box}
      className="kp-popover"
      role="dialog"
      aria-label={t("synonyms.popover_label", { word: active.word })}
      data-synonym-popover=""
      style={{ left: place.left, top: place.top }}
    >
      <strong className="kp-popover__word">{active.word}</strong>
      <SynonymList word={active.word} lookup={lookup} register={register} onRegister={setRegister} onUse={editor.isEditable ? (s) => choose(s.word, s.register) : undefined} />
    </div>
  );
}
