// "Move to folder": the root and every folder, indented by depth. Inside a menu it is
// a submenu on wide screens and an inline group on narrow ones, where a submenu would
// open off the screen; the bulk bar uses it as a button of its own.
import { useQuery } from "@tanstack/react-query";
import { Check, ChevronDown, Folder, FolderInput, Home } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { useSyncExternalStore, type ReactNode } from "react";
import { useT } from "../i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { FOLDERS_FRESH_HOME_MS, folderTreeQuery, moveOptions } from "./folders.ts";
import "./moveMenu.css";

const NARROW_QUERY = "(max-width: 640px)";

function subscribeNarrow(onChange: () => void): () => void {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(NARROW_QUERY);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

function isNarrow(): boolean {
  return typeof window !== "undefined" && typeof window.matchMedia === "function" && window.matchMedia(NARROW_QUERY).matches;
}

export function useNarrowScreen(): boolean {
  return useSyncExternalStore(subscribeNarrow, isNarrow, () => false);
}

export interface MoveTargetsProps {
  /** The document's folder (null = root) to mark with a check; undefined marks nothing. */
  currentFolderId?: string | null;
  onMove: (folderId: string | null) => void;
  /** How long the tree stays fresh where the menu is used. */
  freshForMs?: number;
}

/** The root entry and one entry per folder. */
function MoveTargets({ currentFolderId, onMove, freshForMs = FOLDERS_FRESH_HOME_MS }: MoveTargetsProps) {
  const t = useT();
  const tree = useQuery(folderTreeQuery(freshForMs));
  const entry = (id: string | null, label: ReactNode, icon: ReactNode, key: string) => (
    <DropdownMenu.Item key={key} className="k-menu__item" data-move-target={id ?? "root"} onSelect={() => onMove(id)}>
      <span className="k-menu__icon" aria-hidden="true">{icon}</span>
      <span className="k-menu__label" style={{ whiteSpace: "pre" }}>{label}</span>
      {currentFolderId !== undefined && currentFolderId === id ? (
        <span className="k-menu__hint" aria-label={t("sidebar.document_menu.current_place")}>
          <Check size={14} />
        </span>
      ) : null}
    </DropdownMenu.Item>
  );
  return (
    <>
      {entry(null, t("sidebar.document_menu.move_to_root"), <Home size={14} />, "root")}
      {tree.isPending ? (
        <DropdownMenu.Item className="k-menu__item" disabled>
          <span className="k-menu__label">{t("sidebar.document_menu.folders_loading")}</span>
        </DropdownMenu.Item>
      ) : null}
      {tree.isError ? (
        <DropdownMenu.Item className="k-menu__item" disabled>
          <span className="k-menu__label">{t("sidebar.document_menu.folders_failed")}</span>
        </DropdownMenu.Item>
      ) : null}
      {moveOptions(tree.data ?? []).map((option) => entry(option.id, option.name, <Folder size={14} />, option.id))}
    </>
  );
}

/** The move entries inside an open menu: a submenu, or an inline group on narrow screens. */
export function MoveToFolderItems(props: MoveTargetsProps) {
  const t = useT();
  const narrow = useNarrowScreen();
  if (narrow) {
    return (
      <DropdownMenu.Group>
        <DropdownMenu.Label className="k-menu__section">{t("sidebar.document_menu.move_to_folder")}</DropdownMenu.Label>
        <MoveTargets {...props} />
      </DropdownMenu.Group>
    );
  }
  return (
    <DropdownMenu.Sub>
      <DropdownMenu.SubTrigger className="k-menu__item">
        <span className="k-menu__icon" aria-hidden="true"><FolderInput size={14} /></span>
        <span className="k-menu__label">{t("sidebar.document_menu.move_to_folder")}</span>
      </DropdownMenu.SubTrigger>
      <DropdownMenu.Portal>
        <DropdownMenu.SubContent className="k-menu k-menu--scroll" sideOffset={4} collisionPadding={8}>
          <MoveTargets {...props} />
        </DropdownMenu.SubContent>
      </DropdownMenu.Portal>
    </DropdownMenu.Sub>
  );
}

/** A button that opens the move targets, for several documents at once (no checks). */
export function MoveToFolderButton({ onMove, disabled }: { onMove: (folderId: string | null) => void; disabled?: boolean }) {
  const t = useT();
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild disabled={disabled}>
        <Button variant="outline" size="sm" leadingIcon={<FolderInput size={14} />} trailingIcon={<ChevronDown size={14} />}>
          {t("sidebar.document_menu.move_to_folder")}
        </Button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className="k-menu k-menu--scroll" align="start" sideOffset={6} collisionPadding={8}>
          <MoveTargets onMove={onMove} />
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
