// The right-click menu of the editing surface. Opening it captures the selection (or
// the right-clicked word) with its editor, document and user; an action runs only when
// all of these are still the same, re-selects the captured range first and works on
// the captured text, so a document switched meanwhile is never acted on.
import { useRef, useState, type ReactNode } from "react";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { ContextMenu } from "radix-ui";
import { useT } from "../../core/i18n/useT.ts";
import { useRuntimeConfig, useModuleFlags, useModuleFlagsLoaded, useToolFlags } from "../../core/flags/hooks.ts";
import { authStore } from "../../core/session/authStore.ts";
import { Tooltip } from "../../ui/overlays.tsx";
import { editorStore } from "../editorStore.ts";
import { isSingleWord } from "../plainTextContent.ts";
import { notBuilt } from "./missing.ts";
import { runToolAction, selectionOffers, toolActionHandlers } from "./chromeSlots.ts";
import { openTool, shortcutLabel } from "./toolActions.ts";
import { citeThisPrefill, openCitationPicker, setCitationsActiveTab } from "../citations/citationPickerStore.ts";

function citeThis(text: string): void {
  setCitationsActiveTab("cite");
  openTool("citations");
  openCitationPicker(citeThisPrefill(text));
}

export interface CapturedSelection {
  editor: Editor;
  documentId: string | null;
  userId: string | null;
  from: number;
  to: number;
  text: string;
}

export function captureSelection(editor: Editor, at?: { left: number; top: number }): CapturedSelection | null {
  if (editor.isDestroyed) return null;
  let { from, to } = editor.state.selection;
  if (from === to && at) {
    // Nothing selected: the word under the pointer.
    const pos = editor.view.posAtCoords(at)?.pos;
    if (pos !== undefined) {
      const $pos = editor.state.doc.resolve(pos);
      const text = $pos.parent.textContent;
      const offset = $pos.parentOffset;
      let start = offset;
      let end = offset;
      while (start > 0 && /[\p{L}\p{N}'’-]/u.test(text[start - 1]!)) start--;
      while (end < text.length && /[\p{L}\p{N}'’-]/u.test(text[end]!)) end++;
      from = pos - (offset - start);
      to = pos + (end - offset);
    }
  }
  return {
    editor,
    documentId: editorStore.getState().documentId,
    userId: authStore.getState().user?.id ?? null,
    from,
    to,
    text: editor.state.doc.textBetween(from, to, "\n"),
  };
}

/** Whether the captured selection may still be acted on: same editor, document and user, range inside the text. */
export function stillCaptured(captured: CapturedSelection): boolean {
  const store = editorStore.getState();
  return (
    !captured.editor.isDestroyed &&
    store.editorInstance === captured.editor &&
    store.documentId === captured.documentId &&
    (authStore.getState().user?.id ?? null) === captured.userId &&
    captured.to <= captured.editor.state.doc.content.size
  );
}

/** Runs `action` on the captured selection after selecting it again; nothing when the context changed. */
export function actOnCaptured(captured: CapturedSelection | null, action: (captured: CapturedSelection) => void): boolean {
  if (!captured || !stillCaptured(captured)) return false;
  const { editor, from, to } = captured;
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
  action(captured);
  return true;
}

function Entry({ label, action, onSelect, unavailable }: { label: string; action?: string; onSelect?: () => void; unavailable?: string }) {
  const hint = action ? shortcutLabel(action) : undefined;
  const item = (
    <ContextMenu.Item
      className="k-menu__item"
      aria-disabled={unavailable ? true : undefined}
      data-unavailable={unavailable ? "" : undefined}
      onSelect={unavailable ? (e) => e.preventDefault() : onSelect}
    >
      <span className="k-menu__label">{label}</span>
      {hint ? <span className="k-menu__hint">{hint}</span> : null}
    </ContextMenu.Item>
  );
  return unavailable ? (
    <Tooltip label={unavailable} side="right">
      {item}
    </Tooltip>
  ) : (
    item
  );
}

export function SelectionMenu({ editor, children }: { editor: Editor | null; children: ReactNode }) {
  const t = useT();
  const captured = useRef<CapturedSelection | null>(null);
  const pointer = useRef<{ left: number; top: number } | null>(null);
  const { flags } = useToolFlags(["cowriter", "translate", "paraphrase", "citations"]);
  const pageFlags = useModuleFlags();
  const runtime = useRuntimeConfig();
  const on = (tool: string) => flags[tool] !== "off";
  // Opens the tool's panel and lets the tool take the re-selected passage (and a mode) for the action.
  const actWith = (moduleId: string, action: string) => () =>
    actOnCaptured(captured.current, (c) => {
      openTool(moduleId);
      runToolAction(action, c.editor);
    });
  // Learn needs the vocabulary page on and a selection the vocabulary takes.
  const vocabularyOn = useModuleFlagsLoaded() && pageFlags.vocabulary === "on";
  const learnOffer = selectionOffers((s) => s.offers.learnSelection);
  const synonymsBuilt = toolActionHandlers((s) => "openSynonyms" in s.handlers);
  // Kept in state: the menu's entries depend on what was captured when it opened.
  const [text, setText] = useState("");

  return (
    <ContextMenu.Root
      modal={false}
      onOpenChange={(open) => {
        if (open && editor) {
          captured.current = captureSelection(editor, pointer.current ?? undefined);
          setText(captured.current?.text ?? "");
        }
      }}
    >
      <ContextMenu.Trigger asChild onContextMenu={(e) => (pointer.current = { left: e.clientX, top: e.clientY })}>
        {children}
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className="k-menu" aria-label={t("editor.selection_menu.label")} collisionPadding={8}>
          {on("cowriter") ? (
            <>
              <Entry label={t("editor.selection_menu.add_to_chat")} action="addToChat" onSelect={actWith("cowriter", "addToChat")} />
              <Entry label={t("editor.selection_menu.continue_expand")} action="continueExpand" onSelect={actWith("cowriter", "continueExpand")} />
            </>
          ) : null}
          {on("translate") ? <Entry label={t("editor.selection_menu.translate")} action="openTranslator" onSelect={actWith("translate", "openTranslator")} /> : null}
          {vocabularyOn && learnOffer?.(text) ? (
            <Entry
              label={t("editor.selection_menu.learn")}
              onSelect={() => actOnCaptured(captured.current, (c) => runToolAction("learnSelection", c.editor))}
            />
          ) : null}
          {on("paraphrase") ? <Entry label={t("editor.selection_menu.paraphrase")} action="openParaphrase" onSelect={actWith("paraphrase", "openParaphrase")} /> : null}
          {runtime.synonymsEnabled && on("paraphrase") && isSingleWord(text.trim()) ? (
            <Entry
              label={t("editor.selection_menu.synonyms")}
              action="openSynonyms"
              onSelect={synonymsBuilt ? () => actOnCaptured(captured.current, (c) => runToolAction("openSynonyms", c.editor)) : undefined}
              unavailable={synonymsBuilt ? undefined : notBuilt(t, t("editor.selection_menu.synonyms"))}
            />
          ) : null}
          {on("paraphrase") ? <Entry label={t("editor.selection_menu.shorten")} action="shortenSelection" onSelect={actWith("paraphrase", "shortenSelection")} /> : null}
          {pageFlags.search_surface !== "off" ? (
            <Entry label={t("search.cite.find_sources")} unavailable={notBuilt(t, t("search.cite.find_sources"))} />
          ) : null}
          {on("citations") ? (
            <>
              <ContextMenu.Separator className="k-menu__separator" />
              <Entry label={t("editor.selection_menu.cite_this")} onSelect={() => actOnCaptured(captured.current, () => citeThis(text))} />
              <Entry
                label={t("editor.selection_menu.references")}
                action="openReferences"
                onSelect={() => actOnCaptured(captured.current, () => (setCitationsActiveTab("refs"), openTool("citations")))}
              />
            </>
          ) : null}
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
