// Offers a "#word" the writer types as a tag of the document. The offer is a status line
// under the tag: it never takes focus, and neither a click elsewhere nor Escape closes it,
// so typing on is never interrupted.
import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import type { Editor } from "@tiptap/core";
import { useT } from "../../core/i18n/useT.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { findHashtag, type HashtagTrigger } from "../../editor/hashtags/hashtagTrigger.ts";
import { organizeApi, useOrganizeChange, useOrganizeFlag } from "./organizeApi.ts";

/** The typed tag, recomputed after every change of text or caret. */
function useTypedHashtag(editor: Editor | null): HashtagTrigger | null {
  const [found, setFound] = useState<HashtagTrigger | null>(null);
  useEffect(() => {
    if (!editor) return;
    const read = () => {
      const next = editor.isEditable && editor.isFocused ? findHashtag(editor.state) : null;
      setFound((prev) => (prev?.from === next?.from && prev?.name === next?.name ? prev : next));
    };
    read();
    editor.on("transaction", read);
    editor.on("focus", read);
    editor.on("blur", read);
    return () => {
      editor.off("transaction", read);
      editor.off("focus", read);
      editor.off("blur", read);
    };
  }, [editor]);
  return found;
}

export function HashtagOffer({ editor, documentId }: { editor: Editor | null; documentId: string }) {
  const t = useT();
  const on = useOrganizeFlag("tags");
  const typed = useTypedHashtag(on ? editor : null);
  // The tag last added or dismissed; it is offered again only once the typed tag changes.
  const [answered, setAnswered] = useState<string | null>(null);
  const add = useOrganizeChange(queryKeys.tags.all, (name: string) => organizeApi.assign({ artifactType: "document", artifactId: documentId }, { name }));
  const typedName = typed?.name ?? null;
  useEffect(() => setAnswered(null), [typedName]);

  if (!on || !editor || editor.isDestroyed || !typed || typed.name === answered) return null;
  let coords: { left: number; bottom: number };
  try {
    coords = editor.view.coordsAtPos(typed.from);
  } catch {
    return null;
  }
  const name = typed.name;
  return createPortal(
    <div
      className="kestro-hashtag-offer"
      role="status"
      style={{ position: "fixed", left: coords.left, top: coords.bottom + 6 }}
      onMouseDown={(e) => e.preventDefault()}
    >
      <span className="kestro-hashtag-offer__text">{t("tags.inline_prompt", { name: `#${name}` })}</span>
      <button
        type="button"
        className="kestro-hashtag-offer__add"
        tabIndex={-1}
        onClick={() => {
          setAnswered(name);
          add.mutate(name);
        }}
      >
        {t("projects.suggest_add")}
      </button>
      <button type="button" className="kestro-hashtag-offer__dismiss" tabIndex={-1} onClick={() => setAnswered(name)}>
        {t("tags.suggest_dismiss")}
      </button>
    </div>,
    document.body,
  );
}
