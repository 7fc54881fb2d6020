// A folder on the home (list row or grid card): a link into it, its document count,
// its menu, and a drop target for documents and other folders. The "up" entry leads
// to the parent folder.
import { useDraggable, useDroppable } from "@dnd-kit/core";
import { ArrowUp, Folder, FolderPlus, MoreHorizontal, Pencil, Trash2 } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import type { ReactNode } from "react";
import { Link } from "react-router";
import { useT } from "../../core/i18n/useT.ts";
import type { FolderNode } from "../../core/documents/folders.ts";
import { MenuEntry } from "./DocumentRow.tsx";

export type FolderAction = "new_subfolder" | "rename" | "delete_folder" | "delete_with_documents";

export function folderHref(id: string | null): string {
  return id ? `/documents?folderId=${encodeURIComponent(id)}` : "/documents";
}

function FolderMenu({ folder, onAction }: { folder: FolderNode; onAction: (folder: FolderNode, action: FolderAction) => void }) {
  const t = useT();
  const entry = (action: FolderAction, icon: ReactNode, destructive = false) => (
    <MenuEntry icon={icon} label={t(`sidebar.folder_menu.${action}`)} destructive={destructive} onSelect={() => onAction(folder, action)} />
  );
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <button type="button" className="home-row__menu" aria-label={t("sidebar.folder_menu.label", { name: folder.name })}>
          <MoreHorizontal size={16} aria-hidden="true" />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className="k-menu" align="end" sideOffset={6} collisionPadding={8}>
          {entry("new_subfolder", <FolderPlus size={14} />)}
          {entry("rename", <Pencil size={14} />)}
          <DropdownMenu.Separator className="k-menu__separator" />
          {entry("delete_folder", <Trash2 size={14} />)}
          {entry("delete_with_documents", <Trash2 size={14} />, true)}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

export function FolderEntry({
  folder,
  grid,
  draggable,
  onAction,
}: {
  folder: FolderNode;
  grid: boolean;
  draggable: boolean;
  onAction: (folder: FolderNode, action: FolderAction) => void;
}) {
  const t = useT();
  const drop = useDroppable({ id: `folder:${folder.id}`, data: { kind: "folder", id: folder.id } });
  const drag = useDraggable({ id: `drag-folder:${folder.id}`, data: { kind: "folder", id: folder.id, label: folder.name }, disabled: !draggable });
  const ref = (node: HTMLLIElement | null) => {
    drop.setNodeRef(node);
    drag.setNodeRef(node);
  };
  return (
    <li
      ref={ref}
      {...drag.listeners}
      className={grid ? "home-card home-card--folder" : "home-row home-row--folder"}
      data-folder-id={folder.id}
      data-drop-over={drop.isOver ? "" : undefined}
      data-dragging={drag.isDragging ? "" : undefined}
    >
      <span className={grid ? "home-card__glyph" : "home-row__icon"} aria-hidden="true">
        <Folder size={grid ? 40 : 18} />
      </span>
      <div className="home-row__body">
        <Link className="home-row__title" to={folderHref(folder.id)}>
          {folder.name}
        </Link>
        <p className="home-row__meta">{t("home.folder_document_count", { count: folder.documentCount })}</p>
      </div>
      <FolderMenu folder={folder} onAction={onAction} />
    </li>
  );
}

/** The way back to the parent folder (or to every document from a top-level folder). */
export function FolderUpEntry({ parent, grid }: { parent: FolderNode | null; grid: boolean }) {
  const t = useT();
  const name = parent?.name ?? t("home.all_documents");
  const drop = useDroppable({ id: `up:${parent?.id ?? "root"}`, data: { kind: "folder", id: parent?.id ?? null } });
  return (
    <li
      ref={drop.setNodeRef}
      className={grid ? "home-card home-card--folder home-card--up" : "home-row home-row--folder home-row--up"}
      data-drop-over={drop.isOver ? "" : undefined}
    >
      <span className={grid ? "home-card__glyph" : "home-row__icon"} aria-hidden="true">
        <ArrowUp size={grid ? 32 : 18} />
      </span>
      <div className="home-row__body">
        <Link className="home-row__title" to={folderHref(parent?.id ?? null)}>
          {grid ? name : t("home.folder_up_to", { name })}
        </Link>
        {grid ? <p className="home-row__meta">{t("home.folder_up")}</p> : null}
      </div>
    </li>
  );
}
