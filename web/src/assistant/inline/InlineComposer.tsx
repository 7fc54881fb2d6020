// The inline edit composer: a small assistant prompt at the selection or the cursor
// (the `inlineComposer` hotkey), and the offer to weave a long pasted fragment into
// the text. It sends one "edit" run anchored to the passage; the batch then shows in
// the document as proposed edits. Closing it never cancels a run that is under way.
import { Component, useEffect, useRef, useState, type ReactNode } from "react";
import type { Editor } from "@tiptap/core";
import { useStore } from "zustand";
import { useT } from "../../core/i18n/useT.ts";
import { hotkeyDisplayTokens, hotkeyFromEvent, hotkeyLabel, normalizeHotkey } from "../../core/ui/hotkeys.ts";
import { hotkeyStore } from "../../core/ui/hotkeyStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Composer } from "../composer/Composer.tsx";
import { runErrorDisplayText } from "../runErrors.ts";
import { cowriterRunStore } from "../runStore.ts";
import { useSkills } from "../skills/skills.ts";
import { useAiTier } from "../tier.ts";
import { useCowriterRun } from "../useCowriterRun.ts";
import { insertedRange, PASTE_MIN_CHARS, PASTE_OFFER_MS, PASTE_TEXT_MAX, selectionAnchor, type InlineAnchor } from "./anchor.ts";
import "../cowriter.css";

const WIDTH = 460;
const GAP = 8;
const MARGIN = 12;

function isFieldTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.tagName === "SELECT";
}

function coordsOf(editor: Editor, from: number, to: number): InlineAnchor["coords"] {
  try {
    const start = editor.view.coordsAtPos(from);
    const end = editor.view.coordsAtPos(to);
    return { left: start.left, top: start.top, bottom: end.bottom };
  } catch {
    return undefined;
  }
}

/** Below the anchor's start, aligned to it, kept inside the window; centred near the top without coordinates. */
export function popupPosition(coords: InlineAnchor["coords"], viewport: { width: number; height: number }, height = 160) {
  const width = Math.min(WIDTH, viewport.width * 0.92);
  if (!coords) return { left: (viewport.width - width) / 2, top: viewport.height * 0.15, width };
  const left = Math.min(Math.max(MARGIN, coords.left), viewport.width - width - MARGIN);
  const top = Math.min(Math.max(MARGIN, coords.bottom + GAP), viewport.height - height - MARGIN);
  return { left, top, width };
}

function InlineComposerPopup({ editor, documentId, anchor, onClose }: { editor: Editor; documentId: string; anchor: InlineAnchor; onClose(): void }) {
  const t = useT();
  const run = useCowriterRun(editor);
  const { tier } = useAiTier();
  const skills = useSkills();
  const [draft, setDraft] = useState("");
  const [failed, setFailed] = useState(false);
  const focusKeys = hotkeyStore((s) => s.hotkeys.focusCowriter ?? "Mod+J");
  const position = popupPosition(anchor.coords, { width: window.innerWidth, height: window.innerHeight });
  const kind = anchor.kind;
  const label = t(`cowriter.inline.anchor.${kind}`);
  const meta = anchor.to > anchor.from ? t("cowriter.inline.meta.chars", { n: anchor.to - anchor.from }) : t("cowriter.inline.meta.cursor", { pos: anchor.from });
  const error = failed && run.error ? runErrorDisplayText(run.error) : null;

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onClose();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const submit = async (prompt: string, skill: { slug: string; mode: string } | null, params: Record<string, string>) => {
    setFailed(false);
    await run.runEdit({
      prompt,
      documentId,
      mode: "edit",
      ...(tier ? { tier } : {}),
      anchor: { kind, from: anchor.from, to: anchor.to, text: anchor.text ?? "" },
      scope: { affectWholeDocument: true },
      context: { kind: "document", refs: [{ kind: "document", id: documentId }] },
      ...(skill ? { skillId: skill.slug } : {}),
      ...(skill && Object.keys(params).length > 0 ? { skillParams: params } : {}),
    });
    if (cowriterRunStore.getState().error) setFailed(true);
    else onClose();
  };

  return (
    <div className="cw-inline" role="dialog" aria-label={label} style={{ left: position.left, top: position.top, width: position.width }} data-testid="inline-composer">
      <Composer
        autoFocus
        value={draft}
        onChange={setDraft}
        onSubmit={(s) => void submit(s.prompt, s.skill, s.params)}
        onStop={onClose}
        onEscape={onClose}
        streaming={run.isStreaming}
        skills={skills}
        label={label}
        placeholder={t(`cowriter.inline.placeholder.${kind}`)}
      />
      <div className="cw-inline__footer">
        {error ? (
          <span className="cw-inline__error" role="alert">
            {error}
          </span>
        ) : (
          <>
            <span>{t("cowriter.inline.hint", { hotkey: hotkeyLabel(hotkeyDisplayTokens(focusKeys)) })}</span>
            <span data-testid="inline-scope">{t("cowriter.inline.scope", { label: label.toLowerCase(), meta })}</span>
          </>
        )}
      </div>
    </div>
  );
}

function PasteChip({ anchor, onIntegrate, onDismiss }: { anchor: InlineAnchor; onIntegrate(): void; onDismiss(): void }) {
  const t = useT();
  const left = Math.max(MARGIN, Math.min(anchor.coords?.left ?? MARGIN, window.innerWidth - 220));
  const top = Math.max(MARGIN, (anchor.coords?.top ?? 80) - 34);
  return (
    <div className="cw-paste-chip" role="dialog" aria-label={t("cowriter.chips.integrate.dialog_label")} style={{ left, top }}>
      <button type="button" className="cw-card__action cw-card__action--primary" onMouseDown={(e) => e.preventDefault()} onClick={onIntegrate}>
        {t("cowriter.chips.integrate.action")}
      </button>
      <button type="button" className="cw-card__action" onMouseDown={(e) => e.preventDefault()} onClick={onDismiss}>
        {t("cowriter.chips.integrate.dismiss")}
      </button>
    </div>
  );
}

class Boundary extends Component<{ resetKey: unknown; children: ReactNode }, { failed: boolean; key: unknown }> {
  state = { failed: false, key: this.props.resetKey };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  static getDerivedStateFromProps(props: { resetKey: unknown }, state: { failed: boolean; key: unknown }) {
    return props.resetKey !== state.key ? { failed: false, key: props.resetKey } : null;
  }
  componentDidCatch(error: unknown) {
    console.warn("[cowriter] inline composer failed", error);
  }
  render() {
    return this.state.failed ? null : this.props.children;
  }
}

function InlineComposerHostInner({ editor, documentId }: { editor: Editor; documentId: string }) {
  const [anchor, setAnchor] = useState<InlineAnchor | null>(null);
  const [pending, setPending] = useState<InlineAnchor | null>(null);
  const hotkeys = useStore(hotkeyStore, (s) => s.hotkeys);
  const pasteText = useRef<string | null>(null);

  const open = (next: InlineAnchor) => {
    cowriterRunStore.getState().clearError();
    setPending(null);
    setAnchor(next);
  };

  useEffect(() => {
    const keys = normalizeHotkey(hotkeys.inlineComposer ?? "Mod+Shift+K");
    const onKey = (event: KeyboardEvent) => {
      if (event.isComposing || keys === "" || hotkeyFromEvent(event) !== keys) return;
      if (isFieldTarget(event.target)) return;
      event.preventDefault();
      const base = selectionAnchor(editor.state);
      open({ ...base, coords: coordsOf(editor, base.from, base.to) });
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [editor, hotkeys.inlineComposer]);

  // A long paste: remember its text, then anchor the offer on the range the paste inserted.
  useEffect(() => {
    const dom = editor.view.dom;
    const onPaste = (event: ClipboardEvent) => {
      const text = event.clipboardData?.getData("text/plain") ?? "";
      pasteText.current = text.length >= PASTE_MIN_CHARS ? text : null;
    };
    const onKeyDown = () => setPending(null);
    const onTransaction = ({ transaction }: { transaction: import("@tiptap/pm/state").Transaction }) => {
      const text = pasteText.current;
      if (text === null || transaction.getMeta("uiEvent") !== "paste") return;
      pasteText.current = null;
      const range = insertedRange(transaction);
      if (!range) return;
      // After the paste is on screen, so the coordinates are those of the new text.
      setTimeout(() => {
        if (!editor.isEditable || !editor.isFocused || editor.isDestroyed) return;
        setPending({ kind: "pasted_fragment", from: range.from, to: range.to, text: text.slice(0, PASTE_TEXT_MAX), coords: coordsOf(editor, range.from, range.to) });
      }, 0);
    };
    dom.addEventListener("paste", onPaste, true);
    dom.addEventListener("keydown", onKeyDown);
    editor.on("transaction", onTransaction);
    return () => {
      dom.removeEventListener("paste", onPaste, true);
      dom.removeEventListener("keydown", onKeyDown);
      editor.off("transaction", onTransaction);
    };
  }, [editor]);

  useEffect(() => {
    if (!pending) return;
    const timer = setTimeout(() => setPending(null), PASTE_OFFER_MS);
    return () => clearTimeout(timer);
  }, [pending]);

  return (
    <>
      {/* Marks the editor as listening for the hotkey and long pastes (the host loads after the page). */}
      <span hidden data-inline-composer-ready="" />
      {pending && !anchor && <PasteChip anchor={pending} onIntegrate={() => open(pending)} onDismiss={() => setPending(null)} />}
      {anchor && <InlineComposerPopup editor={editor} documentId={documentId} anchor={anchor} onClose={() => setAnchor(null)} />}
    </>
  );
}

const editorIds = new WeakMap<Editor, number>();
let nextEditorId = 1;
function editorKey(editor: Editor): number {
  let id = editorIds.get(editor);
  if (id === undefined) editorIds.set(editor, (id = nextEditorId++));
  return id;
}

/** One composer for the editor of the document on screen; a failure in it never reaches the editor. */
export function InlineComposerHost({ editor, documentId }: { editor: Editor; documentId: string }) {
  const surface = uiStore((s) => s.activeSurface);
  // Only the pane whose document is the active surface listens; a split view's other pane has none.
  if (editor.isDestroyed || surface?.kind !== "document" || surface.documentId !== documentId) return null;
  return (
    <Boundary resetKey={`${documentId}:${editorKey(editor)}`}>
      <InlineComposerHostInner key={documentId} editor={editor} documentId={documentId} />
    </Boundary>
  );
}
