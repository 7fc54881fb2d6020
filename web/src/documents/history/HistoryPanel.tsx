// The document's saved versions: save one now, rename, pin, delete, compare with the
// current text and restore.
import { useRef, useState, type FormEvent } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { MoreHorizontal, Pin } from "lucide-react";
import { addNotification } from "../../core/ui/toastStore.ts";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { useAuthStore } from "../../core/session/authStore.ts";
import { compareVersionWithCurrent } from "../../editor/autosave/versionDiff.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { Input } from "../../ui/Input.tsx";
import { Loader, Spinner } from "../../ui/Loader.tsx";
import { Badge } from "../../ui/basics.tsx";
import { Menu, MenuContent, MenuItem, MenuTrigger, Tooltip } from "../../ui/overlays.tsx";
import type { DocumentVersion } from "../../core/documents/documentTypes.ts";
import { MAX_VERSION_LABEL, useVersionChange, useVersionDetail, useVersionList, type VersionChange } from "./historyQueries.ts";
import { RestoreRefused, restoreDocumentVersion } from "./restoreVersion.ts";
import "./history.css";

const TRIGGER_KEYS: Record<string, string> = {
  autosave: "history.trigger_autosave",
  manual: "history.trigger_manual",
  pre_ai_apply: "history.trigger_pre_ai_apply",
  pre_restore: "history.trigger_pre_restore",
  pre_shrink: "history.trigger_pre_shrink",
  session_close: "history.trigger_session_close",
  import: "history.trigger_import",
  conflict_copy: "history.trigger_conflict_copy",
};

export const triggerKey = (trigger: string): string => TRIGGER_KEYS[trigger] ?? "history.trigger_autosave";

function shortDateTime(iso: string, language: string): string {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return "—";
  return new Intl.DateTimeFormat(language, { month: "short", day: "numeric", year: "numeric", hour: "2-digit", minute: "2-digit" }).format(date);
}

export function HistoryPanel({ documentId }: { documentId: string }) {
  const t = useT();
  const userId = useAuthStore((s) => s.user?.id ?? null);
  const list = useVersionList(documentId, userId);
  const change = useVersionChange(documentId, userId);

  const saveNow = async () => {
    try {
      await change.mutateAsync({ kind: "save" });
      addNotification({ type: "success", title: t("history.saved") });
    } catch {
      addNotification({ type: "error", title: t("history.save_failed") });
    }
  };

  return (
    <div className="kh-history">
      <Button variant="outline" size="sm" onClick={() => void saveNow()} disabled={change.isPending && change.variables?.kind === "save"}>
        {t("history.save_now")}
      </Button>
      {list.isPending ? (
        <Loader size="sm" />
      ) : list.isError ? (
        <EmptyState
          size="sm"
          title={t("history.action_failed")}
          action={
            <Button variant="outline" size="sm" onClick={() => void list.refetch()}>
              {t("common.retry")}
            </Button>
          }
        />
      ) : list.data.length === 0 ? (
        <EmptyState size="sm" title={t("inspector.history_empty")} />
      ) : (
        <ul className="kh-history__list" aria-label={t("inspector.tab_history")}>
          {list.data.map((version) => (
            <VersionRow key={version.id} documentId={documentId} userId={userId} version={version} />
          ))}
        </ul>
      )}
    </div>
  );
}

function VersionRow({ documentId, userId, version }: { documentId: string; userId: string | null; version: DocumentVersion }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const queryClient = useQueryClient();
  const change = useVersionChange(documentId, userId);
  const busy = useEditorStore((s) => s.isDirty || s.isSaving);
  const [showChanges, setShowChanges] = useState(false);
  const [renaming, setRenaming] = useState(false);
  const [name, setName] = useState("");
  const [restoring, setRestoring] = useState(false);
  // "Rename" hands the focus to the name field, not back to the menu's button.
  const nameField = useRef<HTMLInputElement>(null);
  const focusNameOnClose = useRef(false);
  const title = version.label ?? shortDateTime(version.createdAt, language);

  // Awaited rather than passed as mutate callbacks: a deleted row unmounts before its
  // call settles, and its toast must still show.
  const run = async (c: VersionChange, successKey?: string, after?: () => void) => {
    try {
      await change.mutateAsync(c);
    } catch {
      addNotification({ type: "error", title: t("history.action_failed") });
      return;
    }
    if (successKey) addNotification({ type: "success", title: t(successKey) });
    after?.();
  };

  const submitName = (event: FormEvent) => {
    event.preventDefault();
    void run({ kind: "rename", versionId: version.id, label: name }, "history.renamed", () => setRenaming(false));
  };

  const restore = async () => {
    setRestoring(true);
    try {
      await restoreDocumentVersion(queryClient, documentId, version.id, userId);
      addNotification({ type: "success", title: t("inspector.history_restored") });
    } catch (error) {
      addNotification({
        type: "error",
        title: t("inspector.history_restore_failed"),
        message: error instanceof RestoreRefused ? error.message : undefined,
      });
    } finally {
      setRestoring(false);
    }
  };

  const restoreButton = (
    <Button variant="outline" size="xs" onClick={() => void restore()} disabled={busy || restoring}>
      {t("inspector.restore")}
    </Button>
  );

  return (
    <li className="kh-version" data-trigger={version.trigger}>
      <div className="kh-version__head">
        {version.isPinned ? <Pin className="kh-version__pin" size={14} aria-label={t("history.pinned")} role="img" /> : null}
        <span className="kh-version__title">{title}</span>
        <Badge variant="secondary" size="sm">
          {t(triggerKey(version.trigger))}
        </Badge>
      </div>
      <div className="kh-version__meta">
        <span>
          {t("inspector.words")}: {version.wordCount}
        </span>
        <span className="kh-version__actions">
          {busy ? (
            <Tooltip label={t("editor.document_status.saving")}>
              <span tabIndex={0}>{restoreButton}</span>
            </Tooltip>
          ) : (
            restoreButton
          )}
          <Menu>
            <MenuTrigger asChild>
              <Button variant="ghost" size="iconXs" aria-label={t("history.more_actions", { version: title })}>
                <MoreHorizontal size={16} aria-hidden="true" />
              </Button>
            </MenuTrigger>
            <MenuContent
              align="end"
              onCloseAutoFocus={(event) => {
                if (!focusNameOnClose.current) return;
                focusNameOnClose.current = false;
                event.preventDefault();
                nameField.current?.focus();
              }}
            >
              <MenuItem onSelect={() => setShowChanges((v) => !v)}>
                {showChanges ? t("history.hide_changes") : t("history.view_changes")}
              </MenuItem>
              <MenuItem
                onSelect={() => {
                  setName(version.label ?? "");
                  focusNameOnClose.current = true;
                  setRenaming(true);
                }}
              >
                {t("history.rename")}
              </MenuItem>
              <MenuItem onSelect={() => void run({ kind: "pin", versionId: version.id, isPinned: !version.isPinned })}>
                {version.isPinned ? t("history.unpin") : t("history.pin")}
              </MenuItem>
              <MenuItem onSelect={() => void run({ kind: "delete", versionId: version.id }, "history.deleted")}>{t("history.delete")}</MenuItem>
            </MenuContent>
          </Menu>
        </span>
      </div>
      {renaming ? (
        <form className="kh-version__rename" onSubmit={submitName}>
          <Input
            ref={nameField}
            autoFocus
            value={name}
            maxLength={MAX_VERSION_LABEL}
            placeholder={t("history.name_placeholder")}
            aria-label={t("history.name_placeholder")}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key !== "Escape") return;
              // Escape cancels the rename only; the panel around it stays open.
              e.stopPropagation();
              setRenaming(false);
            }}
          />
          <Button type="submit" size="xs" disabled={change.isPending}>
            {t("history.save_name")}
          </Button>
          <Button type="button" variant="ghost" size="xs" onClick={() => setRenaming(false)}>
            {t("history.cancel")}
          </Button>
        </form>
      ) : null}
      {showChanges ? <VersionChanges documentId={documentId} versionId={version.id} userId={userId} /> : null}
    </li>
  );
}

function VersionChanges({ documentId, versionId, userId }: { documentId: string; versionId: string; userId: string | null }) {
  const t = useT();
  const detail = useVersionDetail(documentId, versionId, userId);
  const current = useEditorStore((s) => s.persistedDocumentHtml);
  if (detail.isPending) return <Spinner />;
  if (detail.isError) return <p role="alert">{t("history.action_failed")}</p>;
  const runs = compareVersionWithCurrent(detail.data.content ?? "", current);
  if (runs.every((run) => run.kind === "equal")) return <p className="kh-diff kh-diff--same">{t("history.diff_identical")}</p>;
  return (
    <p className="kh-diff" aria-label={t("history.view_changes")}>
      {runs.map((run, i) =>
        run.kind === "add" ? (
          <ins key={i} className="kh-diff__add">
            {run.text}{" "}
          </ins>
        ) : run.kind === "remove" ? (
          <del key={i} className="kh-diff__remove">
            {run.text}{" "}
          </del>
        ) : (
          <span key={i} className="kh-diff__equal">
            {run.text}{" "}
          </span>
        ),
      )}
    </p>
  );
}
