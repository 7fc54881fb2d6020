// "Continue / expand": what the panel sends for a continuation request. With a
// selection the assistant continues from that passage; with only a cursor, from the
// text of the paragraph up to the cursor (the passage the new text must follow), or
// the paragraph above an empty line, or, with the caret at the very start, the
// document's last paragraph; in an empty document it writes an opening sentence. The anchor tells the assistant
// where the new text goes: right after the passage.
import type { Editor } from "@tiptap/core";
import type { RunAnchor } from "../runClient.ts";
import { passageText, type ContinueRequest } from "./chatRequests.ts";

export const CONTINUE_QUOTE_MAX = 600;

export interface Continuation {
  prompt: string;
  anchor: RunAnchor | null;
}

export function continuation(editor: Editor, request: Pick<ContinueRequest, "from" | "to">, t: (key: string) => string): Continuation {
  const doc = editor.state.doc;
  if (doc.textContent.trim() === "") return { prompt: t("cowriter.continue_prompt_empty"), anchor: null };
  const size = doc.content.size;
  let from = Math.max(0, Math.min(request.from, size));
  const to = Math.max(from, Math.min(request.to, size));
  if (from === to) {
    // The cursor: the paragraph's text before it, else (at a paragraph's start) the text before that.
    const $pos = doc.resolve(to);
    from = $pos.parent.isTextblock ? $pos.start() : to;
    if (passageText(editor, from, to).trim() === "") {
      // The nearest paragraph with text above the cursor; with none above (the caret at
      // the very start), the document's last one: the writer continues the document.
      let above = -1;
      let last = -1;
      doc.descendants((node, pos) => {
        if (node.isTextblock && node.textContent.trim() !== "") {
          if (pos + node.nodeSize <= to) above = pos;
          last = pos;
        }
        return !node.isTextblock;
      });
      const at = above >= 0 ? above : last;
      const block = doc.nodeAt(at)!;
      return withPassage(editor, at + 1, at + block.nodeSize - 1, t);
    }
  }
  return withPassage(editor, from, to, t);
}

function withPassage(editor: Editor, from: number, to: number, t: (key: string) => string): Continuation {
  const text = passageText(editor, from, to).trim();
  const quoted = text.length > CONTINUE_QUOTE_MAX ? "…" + text.slice(text.length - CONTINUE_QUOTE_MAX) : text;
  return { prompt: `${t("cowriter.continue_prompt_prefix")}\n\n${quoted}`, anchor: { kind: "selection", from, to, text } };
}
