// Tracked insertions and deletions: who changed what and when.
import { Mark } from "@tiptap/core";
import { safeMergeAttributes } from "../safeMergeAttributes.ts";

export type TrackedKind = "insertion" | "deletion";

export interface TrackedChangeAttrs {
  id: string | null;
  author: string;
  authorName: string;
  ts: string;
  color: string;
}

const trackedAttributes = () => ({
  id: { default: null, rendered: false },
  author: { default: "", rendered: false },
  authorName: { default: "", rendered: false },
  ts: { default: "", rendered: false },
  color: { default: "", rendered: false },
});

function parseTracked(el: HTMLElement): TrackedChangeAttrs {
  return {
    id: el.getAttribute("data-tc-id") || null,
    author: el.getAttribute("data-tc-author") ?? "",
    authorName: el.getAttribute("data-tc-author-name") ?? "",
    ts: el.getAttribute("data-tc-ts") ?? "",
    color: el.getAttribute("data-tc-color") ?? "",
  };
}

function renderTracked(kind: TrackedKind, a: TrackedChangeAttrs) {
  return safeMergeAttributes(
    {
      "data-tc-id": a.id ?? "",
      "data-tc-author": a.author ?? "",
      "data-tc-author-name": a.authorName ?? "",
      "data-tc-ts": a.ts ?? "",
    },
    a.color ? { "data-tc-color": a.color } : null,
    { "data-tc": kind, class: `kestro-tc-${kind}` },
  );
}

export const TrackedInsertion = Mark.create({
  name: "tcInsertion",
  inclusive: true,
  excludes: "tcDeletion tcInsertion",
  addAttributes: trackedAttributes,
  parseHTML() {
    return [{ tag: 'span[data-tc="insertion"]', getAttrs: (el) => parseTracked(el as HTMLElement) }];
  },
  renderHTML({ mark }) {
    return ["span", renderTracked("insertion", mark.attrs as TrackedChangeAttrs), 0];
  },
});

export const TrackedDeletion = Mark.create({
  name: "tcDeletion",
  inclusive: false,
  addAttributes: trackedAttributes,
  parseHTML() {
    return [{ tag: 'span[data-tc="deletion"]', getAttrs: (el) => parseTracked(el as HTMLElement) }];
  },
  renderHTML({ mark }) {
    return ["span", renderTracked("deletion", mark.attrs as TrackedChangeAttrs), 0];
  },
});
