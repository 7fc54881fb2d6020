// Reads and changes of a document's saved versions. Every call is tied to the
// account (and, for changes, the open document) it started with: an answer that
// arrives after the writer switched account or document is refused, not applied.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { authStore } from "../../core/session/authStore.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { deleteVersion, getVersion, listVersions, patchVersion, saveVersion } from "../../core/documents/documentsApi.ts";
import { documentVersionsKey, type DocumentVersion } from "../../core/documents/documentTypes.ts";

export const MAX_VERSION_LABEL = 120;

export const versionListKey = (documentId: string, userId: string | null) => ["documents", "versions", documentId, userId] as const;
export const versionDetailKey = (documentId: string, versionId: string, userId: string | null) =>
  ["documents", "versions", documentId, versionId, userId] as const;

export const signedInUserId = (): string | null => authStore.getState().user?.id ?? null;

export class ContextChangedError extends Error {}

/** Runs a read for `userId`; fails when the signed-in account is another one before or after it. */
export async function forAccount<T>(userId: string | null, read: () => Promise<T>): Promise<T> {
  const check = () => {
    if (signedInUserId() !== userId) throw new ContextChangedError("Account context changed");
  };
  check();
  const result = await read();
  check();
  return result;
}

/** Runs a change for `userId` on `documentId`; fails when either changed before or after it. */
export async function forDocument<T>(documentId: string, userId: string | null, change: () => Promise<T>): Promise<T> {
  const check = () => {
    if (signedInUserId() !== userId || editorStore.getState().documentId !== documentId) {
      throw new ContextChangedError("Document context changed");
    }
  };
  check();
  const result = await change();
  check();
  return result;
}

export function useVersionList(documentId: string, userId: string | null) {
  return useQuery({
    queryKey: versionListKey(documentId, userId),
    queryFn: () => forAccount(userId, () => listVersions(documentId)),
  });
}

export function useVersionDetail(documentId: string, versionId: string | null, userId: string | null) {
  return useQuery({
    queryKey: versionDetailKey(documentId, versionId ?? "", userId),
    queryFn: () => forAccount(userId, () => getVersion(documentId, versionId!)),
    enabled: versionId !== null,
    staleTime: Infinity,
  });
}

export type VersionChange =
  | { kind: "save" }
  | { kind: "rename"; versionId: string; label: string }
  | { kind: "pin"; versionId: string; isPinned: boolean }
  | { kind: "delete"; versionId: string };

/** The stored label of a typed name: trimmed, at most 120 characters, none when blank. */
export function labelOf(name: string): string | null {
  const trimmed = name.trim().slice(0, MAX_VERSION_LABEL);
  return trimmed === "" ? null : trimmed;
}

function send(documentId: string, change: VersionChange): Promise<DocumentVersion | void> {
  switch (change.kind) {
    case "save":
      return saveVersion(documentId, null);
    case "rename":
      return patchVersion(documentId, change.versionId, { label: labelOf(change.label) });
    case "pin":
      return patchVersion(documentId, change.versionId, { isPinned: change.isPinned });
    case "delete":
      return deleteVersion(documentId, change.versionId);
  }
}

export function useVersionChange(documentId: string, userId: string | null) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: (change: VersionChange) => forDocument(documentId, userId, () => send(documentId, change)),
    onSuccess: () => queryClient.invalidateQueries({ queryKey: documentVersionsKey(documentId) }),
  });
}
