// One document of the home's list: title link, meta line, row menu and inline rename.
import { FileText, MoreHorizontal, Pencil, Star, StarOff, Trash2 } from "lucide-react";
import { DropdownMenu } from "radix-ui";
import { useRef, useState } from "react";
import { Link } from "react-router";
import { useT } from "../../core/i18n/useT.ts";
import type { DocumentListItem } from "../../core/documents/documentTypes.ts";
import { rowMeta } from "./homeState.ts";

export interface DocumentRowProps {
  doc: DocumentListItem;
  language: string;
  now: Date;
  onRename: (doc: DocumentListItem, draft: string) => Promise<boolean>;
  onToggleFavorite: (doc: DocumentListItem) => void;
  onDelete: (doc: DocumentListItem) => void;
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

function RenameField({
  doc,
  onDone,
  inputRef,
}: {
  doc: DocumentListItem;
  onDone: (draft: string | null) => void;
  inputRef: React.RefObject<HTMLInputElement | null>;
}) {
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
      ref={inputRef}
      className="k-input home-row__rename"
      aria-label={t("home.rename_label")}
      value={draft}
      maxLength={255}
      autoFocus
      onFocus={(e) => e.currentTarget.select()}
      onChange={(e) => setDraft(e.target.value)}
      onBlur={() => end(draft)}
      onKeyDown={(e) => {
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

export function DocumentRow({ doc, language, now, onRename, onToggleFavorite, onDelete }: DocumentRowProps) {
  const t = useT();
  const [renaming, setRenaming] = useState(false);
  // Set when the menu closes to start a rename, so that focus stays in the new field.
  const keepFocus = useRef(false);
  const renameInput = useRef<HTMLInputElement>(null);
  return (
    <li className="home-row" data-document-id={doc.id}>
      <span className="home-row__icon" aria-hidden="true">
        <FileText size={18} />
      </span>
      <div className="home-row__body">
        {renaming ? (
          <RenameField
            doc={doc}
            inputRef={renameInput}
            onDone={(draft) => {
              setRenaming(false);
              if (draft !== null) void onRename(doc, draft);
            }}
          />
        ) : (
          <Link className="home-row__title" to={`/documents/${doc.id}`}>
            {doc.title || t("home.row.untitled")}
          </Link>
        )}
        <MetaLine doc={doc} language={language} now={now} />
      </div>
      {doc.isFavorite ? (
        <span className="home-row__star" title={t("home.row.favorite")}>
          <Star size={14} aria-label={t("home.row.favorite")} fill="currentColor" />
        </span>
      ) : null}
      <DropdownMenu.Root>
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
              renameInput.current?.focus();
            }}
          >
            <DropdownMenu.Item
              className="k-menu__item"
              onSelect={() => {
                keepFocus.current = true;
                setRenaming(true);
              }}
            >
              <span className="k-menu__icon" aria-hidden="true"><Pencil size={14} /></span>
              <span className="k-menu__label">{t("home.rename")}</span>
            </DropdownMenu.Item>
            <DropdownMenu.Item className="k-menu__item" onSelect={() => onToggleFavorite(doc)}>
              <span className="k-menu__icon" aria-hidden="true">{doc.isFavorite ? <StarOff size={14} /> : <Star size={14} />}</span>
              <span className="k-menu__label">{t(doc.isFavorite ? "sidebar.favorite_remove" : "sidebar.favorite_add")}</span>
            </DropdownMenu.Item>
            <DropdownMenu.Separator className="k-menu__separator" />
            <DropdownMenu.Item className="k-menu__item" data-tone="destructive" onSelect={() => onDelete(doc)}>
              <span className="k-menu__icon" aria-hidden="true"><Trash2 size={14} /></span>
              <span className="k-menu__label">{t("home.delete")}</span>
            </DropdownMenu.Item>
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
    </li>
  );
}
