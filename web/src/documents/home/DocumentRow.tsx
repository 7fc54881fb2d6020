// One document of the home: a list row or a grid card, with its selection box, title
// link, meta line, menu, inline rename and chips. Rows drag into folders.
import { useDraggable } from "@dnd-kit/core";
import { FileText, MoreHorizontal, Pencil, RotateCcw, Star, StarOff, Trash2 } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { useRef, useState, type ReactNode } from "react";
import { Link } from "react-router";
import { useT } from "../../core/i18n/useT.ts";
import { MoveToFolderItems } from "../../core/documents/MoveToFolderMenu.tsx";
import type { DocumentListItem } from "../../core/documents/documentTypes.ts";
import { StarToggle } from "../organize/Chips.tsx";
import { rowMeta } from "./homeState.ts";

export interface DocumentItemProps {
  doc: DocumentListItem;
  language: string;
  now: Date;
  trash: boolean;
  selected: boolean;
  /** The document keyboard actions apply to. */
  focused?: boolean;
  renaming: boolean;
  draggable: boolean;
  onRenamingChange: (renaming: boolean) => void;
  onToggleSelect: (doc: DocumentListItem) => void;
  onRename: (doc: DocumentListItem, draft: string) => Promise<boolean>;
  onToggleFavorite: (doc: DocumentListItem) => void;
  onDelete: (doc: DocumentListItem) => void;
  onRestore: (doc: DocumentListItem) => void;
  onMove: (doc: DocumentListItem, folderId: string | null) => void;
  /** Project and tag chips. */
  chips?: ReactNode;
}

export function MetaLine({ doc, language, now }: { doc: DocumentListItem; language: string; now: Date }) {
  const t = useT();
  const meta = rowMeta(doc, now, language);
  const parts = [
    meta.created,
    meta.edited === null ? null : t("home.row.edited", { time: meta.edited }),
    meta.words === null ? t("home.row.empty") : t("home.row.words", { count: meta.words.toLocaleString(language) }),
  ].filter((p): p is string => Boolean(p));
  return <p className="home-row__meta">{parts.join(" · ")}</p>;
}

function RenameField({ doc, onDone }: { doc: DocumentListItem; onDone: (draft: string | null) => void }) {
  const t = useT();
  const [draft, setDraft] = useState(doc.title);
  // Enter commits and then the field loses focus: only the first ending counts.
  const ended = useRef(false);
  const end = (value: string | null) => {
    if (ended.current) return;
    ended.current = true;
    onDone(value);
  };
  return (
    <input
      className="k-input home-row__rename"
      aria-label={t("home.rename_label")}
      value={draft}
      maxLength={255}
      autoFocus
      onFocus={(e) => e.currentTarget.select()}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={() => end(draft)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === "Enter") {
          e.preventDefault();
          end(draft);
        } else if (e.key === "Escape") {
          e.preventDefault();
          end(null);
        }
      }}
    />
  );
}

export function MenuEntry({ icon, label, onSelect, destructive }: { icon: ReactNode; label: string; onSelect: () => void; destructive?: boolean }) {
  return (
    <DropdownMenu.Item className="k-menu__item" data-tone={destructive ? "destructive" : undefined} onSelect={onSelect}>
      <span className="k-menu__icon" aria-hidden="true">{icon}</span>
      <span className="k-menu__label">{label}</span>
    </DropdownMenu.Item>
  );
}

/** Rename, favourite, move and delete; in the trash only restore and delete for good. */
function DocumentMenu(props: DocumentItemProps) {
  const t = useT();
  const { doc, trash } = props;
  // Set when the menu closes to start a rename, so that focus stays in the new field.
  const keepFocus = useRef(false);
  return (
    <DropdownMenu.Root modal={false}>
      <DropdownMenu.Trigger asChild>
        <button type="button" className="home-row__menu" aria-label={t("home.row.menu", { title: doc.title })}>
          <MoreHorizontal size={16} aria-hidden="true" />
        </button>
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          className="k-menu"
          align="end"
          sideOffset={6}
          collisionPadding={8}
          onCloseAutoFocus={(e) => {
            if (!keepFocus.current) return;
            keepFocus.current = false;
            e.preventDefault();
          }}
        >
          {trash ? (
            <>
              <MenuEntry icon={<RotateCcw size={14} />} label={t("home.restore")} onSelect={() => props.onRestore(doc)} />
              <MenuEntry icon={<Trash2 size={14} />} label={t("home.delete_permanently")} destructive onSelect={() => props.onDelete(doc)} />
            </>
          ) : (
            <>
              <MenuEntry
                icon={<Pencil size={14} />}
                label={t("home.rename")}
                onSelect={() => {
                  keepFocus.current = true;
                  props.onRenamingChange(true);
                }}
              />
              <MenuEntry
                icon={doc.isFavorite ? <StarOff size={14} /> : <Star size={14} />}
                label={t(doc.isFavorite ? "sidebar.favorite_remove" : "sidebar.favorite_add")}
                onSelect={() => props.onToggleFavorite(doc)}
              />
              <MoveToFolderItems currentFolderId={doc.folderId} onMove={(folderId) => props.onMove(doc, folderId)} />
              <DropdownMenu.Separator className="k-menu__separator" />
              <MenuEntry icon={<Trash2 size={14} />} label={t("home.delete")} destructive onSelect={() => props.onDelete(doc)} />
            </>
          )}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

function SelectBox({ doc, selected, onToggleSelect }: Pick<DocumentItemProps, "doc" | "selected" | "onToggleSelect">) {
  const t = useT();
  return (
    <input
      type="checkbox"
      className="home-select"
      checked={selected}
      aria-label={t("home.select_document", { title: doc.title || t("home.row.untitled") })}
      onChange={() => onToggleSelect(doc)}
    />
  );
}

/** The draggable item's element attributes, shared by rows and cards. */
function useDocumentItem(props: DocumentItemProps, className: string) {
  const { doc } = props;
  const drag = useDraggable({ id: `doc:${doc.id}`, data: { kind: "document", id: doc.id, label: doc.title }, disabled: !props.draggable });
  return {
    ref: drag.setNodeRef,
    ...drag.listeners,
    className,
    "data-document-id": doc.id,
    "data-selected": props.selected ? "" : undefined,
    "data-focused": props.focused ? "" : undefined,
    "data-dragging": drag.isDragging ? "" : undefined,
  };
}

function Title({ props }: { props: DocumentItemProps }) {
  const t = useT();
  const { doc, renaming, trash } = props;
  if (renaming) {
    return (
      <RenameField
        doc={doc}
        onDone={(draft) => {
          props.onRenamingChange(false);
          if (draft !== null) void props.onRename(doc, draft);
        }}
      />
    );
  }
  const title = doc.title || t("home.row.untitled");
  // A document in the trash cannot be opened.
  return trash ? (
    <span className="home-row__title">{title}</span>
  ) : (
    <Link className="home-row__title" to={`/documents/${doc.id}`}>
      {title}
    </Link>
  );
}

export function DocumentRow(props: DocumentItemProps) {
  const t = useT();
  const { doc, language, now, selected } = props;
  const item = useDocumentItem(props, "home-row");
  return (
    <li {...item}>
      <span className="home-row__icon">
        <FileText size={18} aria-hidden="true" />
        <SelectBox doc={doc} selected={selected} onToggleSelect={props.onToggleSelect} />
      </span>
      <div className="home-row__body">
        <Title props={props} />
        <MetaLine doc={doc} language={language} now={now} />
      </div>
      {props.chips}
      {doc.isFavorite ? (
        <span className="home-row__star" title={t("home.row.favorite")}>
          <Star size={14} aria-label={t("home.row.favorite")} fill="currentColor" />
        </span>
      ) : null}
      <DocumentMenu {...props} />
    </li>
  );
}

export function DocumentCard(props: DocumentItemProps) {
  const t = useT();
  const { doc, language, selected } = props;
  const item = useDocumentItem(props, "home-card");
  const updated = new Date(doc.updatedAt);
  return (
    <li {...item}>
      <div className="home-card__top">
        <SelectBox doc={doc} selected={selected} onToggleSelect={props.onToggleSelect} />
        <StarToggle
          on={doc.isFavorite}
          label={t(doc.isFavorite ? "sidebar.favorite_remove" : "sidebar.favorite_add")}
          disabled={props.trash}
          onToggle={() => props.onToggleFavorite(doc)}
        />
        <DocumentMenu {...props} />
      </div>
      <p className="home-card__excerpt" data-empty={doc.excerpt.trim() ? undefined : ""}>
        {doc.excerpt.trim() || t("home.grid.empty_draft")}
      </p>
      <Title props={props} />
      <p className="home-row__meta">
        {Number.isNaN(updated.getTime()) ? "" : new Intl.DateTimeFormat(language, { dateStyle: "medium" }).format(updated)}
        {" · "}
        {t("palette.words_abbr", { count: doc.wordCount.toLocaleString(language) })}
      </p>
      {props.chips}
    </li>
  );
}
