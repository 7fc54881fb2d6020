// The server's document record.
import { z } from "zod";

export const documentSchema = z.object({
  id: z.string(),
  title: z.string(),
  content: z.string(),
  revision: z.number().int(),
  createdAt: z.string(),
  updatedAt: z.string(),
  authorshipEnabled: z.boolean(),
  isSample: z.boolean(),
  brief: z.string(),
  folderId: z.string().nullable(),
  isFavorite: z.boolean(),
  wordCount: z.number().int(),
});

export type DocumentRecord = z.infer<typeof documentSchema>;

export const documentListItemSchema = documentSchema.extend({ excerpt: z.string() });
export type DocumentListItem = z.infer<typeof documentListItemSchema>;

export const versionSchema = z.object({
  id: z.string(),
  label: z.string().nullable(),
  isPinned: z.boolean(),
  trigger: z.string(),
  createdAt: z.string(),
  wordCount: z.number(),
  content: z.string().optional(),
});
export type DocumentVersion = z.infer<typeof versionSchema>;

export const documentDetailKey = (id: string) => ["documents", "detail", id] as const;
export const documentListsKey = ["documents", "list"] as const;
export const documentRecentKey = ["documents", "recent"] as const;
/** Every version query of one document, list and details, for all accounts. */
export const documentVersionsKey = (id: string) => ["documents", "versions", id] as const;
/** The document library tree, whichever folder it shows. */
export const documentLibraryTreeKey = ["library", "tree"] as const;
