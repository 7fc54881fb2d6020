// A document list item for tests: every field set, the given ones overriding.
import type { DocumentListItem } from "./documentTypes.ts";

export function testListItem(id: string, title: string, extra: Partial<DocumentListItem> = {}): DocumentListItem {
  return {
    id,
    title,
    content: "",
    excerpt: "",
    revision: 1,
    createdAt: "2026-03-01T09:00:00Z",
    updatedAt: "2026-03-01T10:00:00Z",
    authorshipEnabled: false,
    isSample: false,
    brief: "",
    folderId: null,
    isFavorite: false,
    wordCount: 0,
    ...extra,
  };
}
