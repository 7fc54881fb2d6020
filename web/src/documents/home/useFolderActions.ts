// Creating, renaming, deleting and moving folders from the home. Depth and target
// rules are checked here before any request; the tree is refetched after each change.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import { t } from "../../core/i18n/t.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import {
  canCreateIn,
  checkFolderMove,
  createFolder,
  deleteFolder,
  folderLevels,
  moveFolder,
  renameFolder,
  type FolderNode,
} from "../../core/documents/folders.ts";
import { failureToast, invalidateDocumentLists } from "../../core/documents/listCache.ts";

export function depthWarning(plan: string | null | undefined): string {
  return t("home.folder_depth_error", { levels: folderLevels(plan) });
}

export function useFolderActions(tree: readonly FolderNode[], plan: string | null | undefined) {
  const queryClient = useQueryClient();

  /** False (after a warning) when the parent is already at the plan's depth. */
  const mayCreateIn = useCallback(
    (parentId: string | null): boolean => {
      if (canCreateIn(tree, parentId, plan)) return true;
      addNotification({ type: "warning", title: t("sidebar.folder_create"), message: depthWarning(plan) });
      return false;
    },
    [tree, plan],
  );

  const create = useCallback(
    async (name: string, parentId: string | null): Promise<FolderNode | null> => {
      try {
        const folder = await createFolder(name.trim(), parentId);
        addNotification({ type: "success", title: t("sidebar.folder_create"), message: t("sidebar.folder_created") });
        return folder;
      } catch (error) {
        failureToast(t("sidebar.folder_create"), error, t("sidebar.folder_create_failed"));
        return null;
      } finally {
        invalidateDocumentLists(queryClient);
      }
    },
    [queryClient],
  );

  /** An empty or unchanged name sends nothing. */
  const rename = useCallback(
    async (folder: FolderNode, draft: string): Promise<void> => {
      const name = draft.trim();
      if (!name || name === folder.name) return;
      try {
        await renameFolder(folder.id, name);
      } catch (error) {
        failureToast(t("sidebar.folder_menu.rename"), error, t("sidebar.folder_rename_failed"));
      } finally {
        invalidateDocumentLists(queryClient);
      }
    },
    [queryClient],
  );

  const remove = useCallback(
    async (folder: FolderNode, withDocuments: boolean): Promise<boolean> => {
      try {
        await deleteFolder(folder.id, withDocuments);
        addNotification({ type: "success", title: t("home.delete_folder_title"), message: t("sidebar.folder_deleted") });
        return true;
      } catch (error) {
        failureToast(t("home.delete_folder_title"), error, t("sidebar.folder_delete_failed"));
        return false;
      } finally {
        invalidateDocumentLists(queryClient);
      }
    },
    [queryClient],
  );

  /** Moves a folder under `target` (null = root) unless a rule forbids it, which warns instead. */
  const move = useCallback(
    async (folderId: string, target: string | null): Promise<void> => {
      const check = checkFolderMove(tree, folderId, target, plan);
      if (check === "unchanged") return;
      if (check !== "ok") {
        const message = check === "too_deep" ? depthWarning(plan) : t("home.invalid_target_folder");
        addNotification({ type: "warning", title: t("sidebar.document_menu.move_to_folder"), message });
        return;
      }
      try {
        await moveFolder(folderId, target);
      } catch (error) {
        failureToast(t("sidebar.document_menu.move_to_folder"), error, t("sidebar.move_failed"));
      } finally {
        invalidateDocumentLists(queryClient);
      }
    },
    [queryClient, tree, plan],
  );

  return { mayCreateIn, create, rename, remove, move };
}
