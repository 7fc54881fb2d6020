// In the text: a click on an underlined word opens its issue in a popover below it
// (and the grammar panel), keys pick and apply a fix, and Ctrl/Cmd+. fixes the
// nearest issue of the caret's paragraph without opening anything.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import type { Editor } from "@tiptap/core";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { useT } from "../../core/i18n/useT.ts";
import { isApplePlatform } from "../../core/ui/hotkeys.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { IssueCard } from "./IssueCard.tsx";
import { requestOffer, type GatedGrammar } from "./documentCheckGate.ts";
import type { GrammarController } from "./grammarController.ts";
import { matchId, matchText, type GrammarMatch } from "./scanText.ts";
import { useGrammar } from "./useGrammar.ts";
import "./grammar.css";

const GRAMMAR_SPAN = "[data-kestro-grammar-id], .kestro-hl-grammar-error, .kestro-hl-grammar-warning, .kestro-hl-grammar-suggestion";
const OFFSET_PX = 10;

function isModDot(event: KeyboardEvent): boolean {
  const mod = isApplePlatform() ? event.metaKey : event.ctrlKey;
  return mod && event.key === "." && !event.altKey && !event.shiftKey;
}

/** The nearest match with a fix in the caret's text block: distance 0 inside, earlier on ties. */
export function nearestMatchInBlock(editor: Editor, controller: GrammarController, matches: readonly GrammarMatch[]): GrammarMatch | null {
  const { $head, head } = editor.state.selection;
  const blockFrom = $head.start();
  const blockTo = $head.end();
  let best: { match: GrammarMatch; distance: number; from: number } | null = null;
  for (const match of matches) {
    if (match.replacements.length === 0) continue;
    const range = controller.rangeOf(match);
    if (!range || range.to < blockFrom || range.from > blockTo) continue;
    const distance = head < range.from ? range.from - head : head > range.to ? head - range.to : 0;
    if (!best || distance < best.distance || (distance === best.distance && range.from < best.from)) best = { match, distance, from: range.from };
  }
  return best?.match ?? null;
}

function placeBelow(editor: Editor, controller: GrammarController, match: GrammarMatch): { top: number; left: number } | null {
  const range = controller.rangeOf(match);
  if (!range || editor.isDestroyed) return null;
  try {
    const start = editor.view.coordsAtPos(range.from);
    const end = editor.view.coordsAtPos(range.to);
    return { top: Math.max(start.bottom, end.bottom) + OFFSET_PX, left: start.left };
  } catch {
    return null;
  }
}

function Popover({ editor, controller, gate, match, scannedText, language }: {
  editor: Editor;
  controller: GrammarController;
  gate: GatedGrammar;
  match: GrammarMatch;
  scannedText: string;
  language: string;
}) {
  const t = useT();
  const ref = useRef<HTMLDivElement>(null);
  const [focused, setFocused] = useState(0);
  const [place, setPlace] = useState<{ top: number; left: number } | null>(null);
  const id = matchId(match);
  const original = controller.view.getState().matches.find((m) => matchId(m) === id) ?? match;

  useEffect(() => setFocused(0), [id]);

  useLayoutEffect(() => {
    const update = () =>
      setPlace((old) => {
        const next = placeBelow(editor, controller, match);
        return old && next && old.top === next.top && old.left === next.left ? old : next;
      });
    update();
    window.addEventListener("resize", update);
    window.addEventListener("scroll", update, true);
    return () => {
      window.removeEventListener("resize", update);
      window.removeEventListener("scroll", update, true);
    };
  }, [editor, controller, match]);

  const clear = () => editorStore.getState().setActiveGrammarErrorId(null);
  const apply = (replacement?: string) => {
    gate.applyFix(original, replacement);
    clear();
  };

  // Keys while the popover shows; the editor must not also type them.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest("[data-grammar-explanation]")) return;
      const count = match.replacements.length;
      let handled = true;
      if (event.key === "Escape") clear();
      else if ((event.key === "ArrowRight" || event.key === "ArrowDown") && count > 1) setFocused((i) => (i + 1) % count);
      else if ((event.key === "ArrowLeft" || event.key === "ArrowUp") && count > 1) setFocused((i) => (i - 1 + count) % count);
      else if (event.key === "Enter" && !target?.closest("[data-grammar-popover] button, [data-grammar-popover] a")) {
        apply(match.replacements[focused] ?? match.replacements[0]);
      } else if (isModDot(event)) apply(match.replacements[0]);
      else handled = false;
      if (handled) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const onPointer = (event: PointerEvent) => {
      const target = event.target instanceof Element ? event.target : null;
      if (target?.closest("[data-grammar-popover]") || target?.closest(GRAMMAR_SPAN)) return;
      clear();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointerdown", onPointer, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointerdown", onPointer, true);
    };
  });

  if (!place) return null;
  return createPortal(
    <div ref={ref} className="kg-popover" data-grammar-popover="" style={{ top: place.top, left: place.left }} role="dialog" aria-label={t("module.grammar")}>
      <IssueCard
        match={match}
        flagged={matchText(match, scannedText)}
        editor={editor}
        language={language}
        surface="plain"
        active
        focusedIndex={focused}
        onApply={(replacement) => apply(replacement)}
        onIgnore={() => {
          controller.dismissMatch(original);
          clear();
        }}
        onReject={() => {
          controller.rejectMatch(original);
          clear();
        }}
        onOpenPanel={() => uiStore.getState().setRightPanel("grammar")}
      />
      {match.replacements.length === 0 && gate.locked ? (
        <Button
          variant="warning"
          size="xs"
          onClick={() => {
            trackEvent("document_check.unlock_clicked");
            requestOffer();
          }}
        >
          {t("document_check.unlock")}
        </Button>
      ) : null}
    </div>,
    document.body,
  );
}

/** Mounted once with the layout; acts on the open editor's controller. */
export function GrammarPopoverHost() {
  const { controller, editor, view, gate, matches, activeId } = useGrammar();
  const latest = useRef({ controller, gate });
  latest.current = { controller, gate };

  // Clicks on underlined words, and the quick fix.
  useEffect(() => {
    if (!editor || !controller) return;
    const dom = editor.view.dom;
    const onClick = (event: MouseEvent) => {
      const target = event.target instanceof Element ? event.target.closest(GRAMMAR_SPAN) : null;
      if (!target) return;
      let id = target.getAttribute("data-kestro-grammar-id");
      if (!id) {
        const pos = editor.view.posAtCoords({ left: event.clientX, top: event.clientY });
        const match = pos ? controller.matchAt(pos.pos) : null;
        id = match ? matchId(match) : null;
      }
      if (!id) return;
      editorStore.getState().setActiveGrammarErrorId(id);
      // A panel that would cover the text (a narrow window) stays closed: the popover is enough.
      if (!uiStore.getState().isRightPanelCompactMode) uiStore.getState().setRightPanel("grammar");
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing || !isModDot(event)) return;
      if (editorStore.getState().activeGrammarErrorId !== null || !editor.isEditable || !editor.isFocused) return;
      const { controller: c, gate: g } = latest.current;
      if (!c) return;
      // The fixes as the checker gave them: while the gate is locked, asking opens the offer.
      const match = nearestMatchInBlock(editor, c, c.view.getState().matches);
      if (!match) return;
      event.preventDefault();
      // Handled here, the editor's own binding of the keys (superscript) stays out of it.
      event.stopImmediatePropagation();
      g.applyFix(match);
    };
    dom.addEventListener("click", onClick);
    // Before the editor's own key handling: Ctrl/Cmd+. is also its superscript key.
    dom.addEventListener("keydown", onKey, true);
    return () => {
      dom.removeEventListener("click", onClick);
      dom.removeEventListener("keydown", onKey, true);
    };
  }, [editor, controller]);

  const active = activeId ? matches.find((m) => matchId(m) === activeId) : undefined;
  if (!editor || !controller || !active) return null;
  return <Popover editor={editor} controller={controller} gate={gate} match={active} scannedText={view.scannedText} language={view.language} />;
}

export default GrammarPopoverHost;
