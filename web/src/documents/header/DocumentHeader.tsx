// The document's own controls at the right end of the top bar: the PDF preview toggle,
// the save-and-authorship status button and the document menu.
import { EnableAuthorshipButton } from "../../integrity/index.ts";
import { useLayoutEffect, useState } from "react";
import { createPortal } from "react-dom";
import { useNavigate } from "react-router";
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import type { Editor } from "@tiptap/core";
import { DropdownMenu } from "radix-ui";
import {
  AlertCircle,
  Circle,
  CircleDot,
  Copy,
  Download,
  Ellipsis,
  FileText,
  Loader2,
  Mail,
  Printer,
  Redo2,
  Search,
  Share2,
  Trash2,
  Undo2,
  WifiOff,
} from "lucide-react";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { isDesktop, openExternal, webAppBase } from "../../core/desktop/nativeBridge.ts";
import { deleteDocument } from "../../core/documents/documentsApi.ts";
import { MoveToFolderItems } from "../../core/documents/MoveToFolderMenu.tsx";
import { moveDocuments, invalidateDocumentLists } from "../../core/documents/listCache.ts";
import { FOLDERS_FRESH_EDITOR_MS, folderName, folderTreeKey, type FolderNode } from "../../core/documents/folders.ts";
import { documentDetailKey, documentLibraryTreeKey, documentRecentKey, type DocumentRecord } from "../../core/documents/documentTypes.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { isApplePlatform } from "../../core/ui/hotkeys.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { ConfirmDialog, MenuItem, Popover, PopoverContent, PopoverTrigger, Tooltip } from "../../ui/overlays.tsx";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import { mailtoLink } from "../../editor/chrome/chromeRules.ts";
import { openFind, selectedText } from "../../editor/chrome/find.ts";
import { notBuilt } from "../../editor/chrome/missing.ts";
import { shortcutLabel, openTool } from "../../editor/chrome/toolActions.ts";
import { absoluteTime, relativeTime } from "../../editor/chrome/timeFormat.ts";
import { documentPlainText } from "../../editor/core/plainText.ts";
import { documentHtml } from "../../editor/core/documentHtml.ts";
import { tabIdOf, workspaceTabsStore } from "../../editor/workspace/workspaceTabsStore.ts";
import { hasPrintableContent, printInFrame } from "./printDocument.ts";
import { useOnline } from "../../editor/autosave/SaveStatus.tsx";
import { SAVE_STATE_KEYS, saveStateOf, shortError, type SaveState } from "./saveState.ts";
import "./header.css";

const METRICS_FRESH_MS = 10_000;

/** The document's web address: the same link works in a browser, wherever it was copied from. */
export function documentAddress(documentId: string): string {
  return `${webAppBase()}/documents/${encodeURIComponent(documentId)}`;
}

export function useSaveState(): SaveState {
  const online = useOnline();
  const isSaving = useEditorStore((s) => s.isSaving);
  const saveError = useEditorStore((s) => s.saveError);
  const isDirty = useEditorStore((s) => s.isDirty);
  const lastSavedAt = useEditorStore((s) => s.lastSavedAt);
  return saveStateOf({ isSaving, saveError, isDirty, lastSavedAt }, online);
}

const STATE_ICON: Record<SaveState, typeof Circle> = {
  saving: Loader2,
  error: AlertCircle,
  offline: WifiOff,
  dirty: CircleDot,
  saved: Circle,
  not_saved: Circle,
};

/** The authorship metrics record, of which the popover reads the number of events. */
interface Metrics {
  totalEvents?: unknown;
}

function eventCountOf(metrics: Metrics | undefined): number {
  const count = Number(metrics?.totalEvents);
  return Number.isFinite(count) && count > 0 ? Math.floor(count) : 0;
}

async function fetchMetrics(documentId: string): Promise<Metrics> {
  // The same query as the authorship panel's: the whole record stays in the cache.
  const { data } = await apiClient.get<Envelope<Metrics>>(apiEndpoints.authorship.documentMetrics(documentId));
  return data.data ?? {};
}

function StatusButton({ documentId, createdAt }: { documentId: string; createdAt: string | null }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const state = useSaveState();
  const recording = useEditorStore((s) => s.authorshipEnabled);
  const lastSavedAt = useEditorStore((s) => s.lastSavedAt);
  const saveError = useEditorStore((s) => s.saveError);
  const [open, setOpen] = useState(false);
  const metrics = useQuery({
    queryKey: ["authorship", "metrics", documentId],
    queryFn: () => fetchMetrics(documentId),
    enabled: open && recording,
    staleTime: METRICS_FRESH_MS,
  });
  const Icon = state === "saving" || state === "error" || state === "offline" ? STATE_ICON[state] : recording ? CircleDot : Circle;
  const label = t(recording ? "authorship.status.aria_on" : "authorship.status.aria_off");
  const StateIcon = STATE_ICON[state];
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <Tooltip label={label}>
        <PopoverTrigger className="kd-header__button" aria-label={label} data-save-state={state} data-recording={recording ? "on" : "off"}>
          <Icon size={16} aria-hidden="true" className={state === "saving" ? "kd-spin" : undefined} />
        </PopoverTrigger>
      </Tooltip>
      <PopoverContent align="end" label={t("editor.document_status.title")}>
        <div className="kd-status">
          <p className="kd-status__title">{t("editor.document_status.title")}</p>
          <p className="kd-status__state" data-state={state}>
            <StateIcon size={14} aria-hidden="true" className={state === "saving" ? "kd-spin" : undefined} />
            <span>{t(SAVE_STATE_KEYS[state])}</span>
            {state === "saved" && lastSavedAt ? (
              <span className="kd-status__when" title={absoluteTime(lastSavedAt, language)}>
                {relativeTime(lastSavedAt, language)}
              </span>
            ) : null}
          </p>
          {state === "dirty" && lastSavedAt ? (
            <p className="kd-status__line" title={absoluteTime(lastSavedAt, language)}>
              {t("editor.document_status.last_saved_prefix")}: {relativeTime(lastSavedAt, language)}
            </p>
          ) : null}
          {saveError ? (
            <p className="kd-status__error" title={saveError}>
              {shortError(saveError)}
            </p>
          ) : null}
          <p className="kd-status__line">
            {t("editor.document_status.created")}: {absoluteTime(createdAt, language)}
          </p>
          <div className="kd-status__section">
            <p className="kd-status__title">{t("authorship.status.title")}</p>
            {recording ? (
              <>
                <p className="kd-status__headline">{t("authorship.status.recording_headline")}</p>
                <p className="kd-status__line" aria-live="polite">
                  {metrics.isPending
                    ? t("authorship.status.loading")
                    : eventCountOf(metrics.data) > 0
                      ? `${eventCountOf(metrics.data).toLocaleString(language)} ${t("authorship.status.recording_body_suffix")}`
                      : t("authorship.status.idle_body")}
                </p>
                <button
                  type="button"
                  className="kd-status__action"
                  onClick={() => {
                    openTool("authorship");
                    setOpen(false);
                  }}
                >
                  {t("authorship.status.open_timeline")}
                  {shortcutLabel("openAuthorship") ? <span className="k-menu__hint">{shortcutLabel("openAuthorship")}</span> : null}
                </button>
              </>
            ) : (
              <>
                <p className="kd-status__headline">{t("authorship.status.off_headline")}</p>
                <p className="kd-status__line">{t("authorship.status.off_body")}</p>
                <EnableAuthorshipButton label={t("authorship.status.enable")} onEnabled={() => setOpen(false)} />
              </>
            )}
          </div>
        </div>
      </PopoverContent>
    </Popover>
  );
}

/** One entry of the document menu: the kit's menu item, labelled. */
function MenuEntry({ label, ...rest }: Omit<React.ComponentProps<typeof MenuItem>, "children"> & { label: string }) {
  return <MenuItem {...rest}>{label}</MenuItem>;
}

function refreshAfterChange(queryClient: QueryClient, documentId: string): void {
  invalidateDocumentLists(queryClient);
  void queryClient.invalidateQueries({ queryKey: documentRecentKey });
  void queryClient.invalidateQueries({ queryKey: folderTreeKey });
  void queryClient.invalidateQueries({ queryKey: documentLibraryTreeKey });
  void queryClient.invalidateQueries({ queryKey: documentDetailKey(documentId) });
}

/** The e-mail of a document: the mail program opens with its title, text and web address. */
export function sendByEmail(editor: Editor, documentId: string, title: string, untitled: string): string {
  const link = mailtoLink(title.trim() || untitled, documentPlainText(editor.state.doc, "\n"), documentAddress(documentId));
  // In the shell the mail program opens beside the app; the app's own view never leaves the document.
  if (isDesktop()) void openExternal(link);
  else window.location.href = link;
  return link;
}

function DocumentMenu({ editor, documentId, doc }: { editor: Editor; documentId: string; doc: DocumentRecord | undefined }) {
  const t = useT();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const title = useEditorStore((s) => s.documentTitle);
  const [confirmTrash, setConfirmTrash] = useState(false);
  const [open, setOpen] = useState(false);
  const mod = isApplePlatform() ? "⌘" : "Ctrl";

  const copyLink = async () => {
    const address = documentAddress(documentId);
    try {
      if (!navigator.clipboard?.writeText) throw new Error("no clipboard");
      await navigator.clipboard.writeText(address);
      addNotification({ type: "success", title: t("editor.document_menu.link_copied"), message: t("editor.document_menu.link_copied_message") });
    } catch {
      addNotification({ type: "error", title: t("editor.document_menu.link_copy_failed"), message: address });
    }
  };

  const print = () => {
    const html = documentHtml(editor.state.doc);
    if (!hasPrintableContent(documentPlainText(editor.state.doc, "\n"), html)) {
      addNotification({ type: "info", title: t("editor.document_menu.print_empty") });
      return;
    }
    printInFrame(title, html);
  };

  const move = async (folderId: string | null) => {
    const moved = await moveDocuments(queryClient, [documentId], folderId);
    if (!moved) return;
    const tree = queryClient.getQueryData<FolderNode[]>(folderTreeKey) ?? [];
    const name = folderId ? folderName(tree, folderId) : null;
    addNotification({
      type: "success",
      title: t("editor.document_menu.moved_title"),
      message: name ? t("editor.document_menu.moved_to", { folder: name }) : t("editor.document_menu.moved_to_root"),
    });
    refreshAfterChange(queryClient, documentId);
  };

  const trash = async () => {
    try {
      await deleteDocument(documentId);
    } catch (error) {
      addNotification({
        type: "error",
        title: t("sidebar.document_menu.delete"),
        message: error instanceof Error && error.message ? error.message : t("sidebar.delete_failed"),
      });
      return;
    }
    workspaceTabsStore.getState().closeTab(tabIdOf("document", documentId));
    if (editorStore.getState().documentId === documentId) editorStore.getState().setDocumentContext(null);
    void navigate("/documents");
    refreshAfterChange(queryClient, documentId);
    void queryClient.invalidateQueries({ queryKey: queryKeys.documents.recent });
    addNotification({ type: "success", title: t("sidebar.document_menu.delete"), message: t("sidebar.document_deleted") });
  };

  return (
    <>
      <DropdownMenu.Root modal={false} open={open} onOpenChange={setOpen}>
        <Tooltip label={t("editor.document_menu.open")}>
          <DropdownMenu.Trigger className="kd-header__button" aria-label={t("editor.document_menu.open")}>
            <Ellipsis size={16} aria-hidden="true" />
          </DropdownMenu.Trigger>
        </Tooltip>
        <DropdownMenu.Portal>
          <DropdownMenu.Content className="k-menu kd-menu" align="end" sideOffset={6} collisionPadding={8} aria-label={t("editor.document_menu.open")}>
            {open ? (
              <>
                <MenuEntry icon={<Undo2 size={14} />} label={t("editor.document_menu.undo")} hint={`${mod} Z`} disabled={!editor.can().undo()} onSelect={() => editor.chain().focus().undo().run()} />
                <MenuEntry icon={<Redo2 size={14} />} label={t("editor.document_menu.redo")} hint={`${mod} Y`} disabled={!editor.can().redo()} onSelect={() => editor.chain().focus().redo().run()} />
                <DropdownMenu.Separator className="k-menu__separator" />
                <MenuEntry icon={<Search size={14} />} label={t("editor.document_menu.find_in_text")} hint={`${mod} F`} onSelect={() => setTimeout(() => openFind(selectedText(editor)), 0)} />
                <MoveToFolderItems currentFolderId={doc?.folderId ?? null} onMove={(id) => void move(id)} freshForMs={FOLDERS_FRESH_EDITOR_MS} />
                <DropdownMenu.Separator className="k-menu__separator" />
                <MenuEntry icon={<Mail size={14} />} label={t("editor.document_menu.send_via_email")} onSelect={() => sendByEmail(editor, documentId, title, t("sidebar.doc_untitled"))} />
                <MenuEntry icon={<Copy size={14} />} label={t("sharing.copy_link")} onSelect={() => void copyLink()} />
                <MenuEntry icon={<Share2 size={14} />} label={t("editor.document_menu.share")} unavailable={notBuilt(t, t("editor.document_menu.share"))} />
                <MenuEntry icon={<Download size={14} />} label={t("editor.document_menu.export")} unavailable={notBuilt(t, t("editor.document_menu.export"))} />
                <MenuEntry icon={<Printer size={14} />} label={t("editor.document_menu.print")} onSelect={print} />
                <DropdownMenu.Separator className="k-menu__separator" />
                <MenuEntry icon={<Trash2 size={14} />} label={t("editor.document_menu.move_to_trash")} onSelect={() => setConfirmTrash(true)} />
              </>
            ) : null}
          </DropdownMenu.Content>
        </DropdownMenu.Portal>
      </DropdownMenu.Root>
      <ConfirmDialog
        open={confirmTrash}
        onOpenChange={setConfirmTrash}
        tone="destructive"
        title={t("editor.document_menu.trash_confirm_title")}
        description={t("editor.document_menu.trash_confirm_body", { title: title.trim() || t("sidebar.doc_untitled") })}
        cancelLabel={t("common.cancel")}
        confirmLabel={t("editor.document_menu.move_to_trash")}
        onConfirm={() => void trash()}
      />
    </>
  );
}

/** The right end of the top bar while this document is shown. */
export function DocumentHeader({ editor, documentId, doc }: { editor: Editor | null; documentId: string; doc: DocumentRecord | undefined }) {
  const t = useT();
  const flags = useModuleFlags();
  const [target, setTarget] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => setTarget(document.getElementById("global-header-right-slot")), []);
  if (!target) return null;
  return createPortal(
    <div className="kd-header" data-document-header={documentId}>
      <Tooltip label={notBuilt(t, t("pdf_preview.title"))}>
        <button type="button" className="kd-header__button" aria-label={t("pdf_preview.title")} aria-disabled="true" data-unavailable="">
          <FileText size={16} aria-hidden="true" />
        </button>
      </Tooltip>
      {flags.authorship !== "off" ? <StatusButton documentId={documentId} createdAt={doc?.createdAt ?? null} /> : null}
      {editor ? <DocumentMenu editor={editor} documentId={documentId} doc={doc} /> : null}
    </div>,
    target,
  );
}
