// The comments panel (right-panel module "comments"): the open document's threads
// with sorting and filters; add a thread on the selected text, reply, resolve or
// reopen, delete, and jump to the commented text. Threads whose text is gone show as
// orphaned. Bound to one signed-in user, one document and its editor: anything that
// answers after one of them changed is not applied to the new one.
import { useEffect, useMemo, useRef, useState, type FormEvent } from "react";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useStore } from "zustand";
import { ArrowUpDown, Check, Filter, RotateCcw, Trash2 } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { PanelHero } from "../../ui/hero.tsx";
import { SegmentedProgress } from "../../ui/figures.tsx";
import { Menu, MenuContent, MenuItem, MenuLabel, MenuSeparator, MenuTrigger } from "../../ui/overlays.tsx";
import { editorStore, useEditorStore } from "../../editor/editorStore.ts";
import {
  commentThreadsKey,
  createCommentThread,
  deleteThread,
  listCommentThreads,
  replyToThread,
  setThreadStatus,
} from "../../editor/comments/commentsApi.ts";
import { threadPositions } from "../../editor/comments/commentAnchors.ts";
import { commentViewStore } from "../../editor/comments/commentViewStore.ts";
import { anyFilterOff, pairThreads, passesFilters, sortThreads, type CommentThread, type ListedThread, type ThreadFilters, type ThreadSort } from "../../editor/comments/threadList.ts";
import "./comments.css";

const COMMENT_CONTEXT_CHANGED = "Comment context changed";

interface PanelContext {
  userId: string;
  documentId: string;
  editor: Editor;
}

/** Whether the panel's user, document and editor are still the live ones. */
function stillCurrent(ctx: PanelContext): boolean {
  const store = editorStore.getState();
  return (
    authStore.getState().user?.id === ctx.userId &&
    store.documentId === ctx.documentId &&
    store.editorInstance === ctx.editor &&
    !ctx.editor.isDestroyed
  );
}

function selectionOf(editor: Editor): { from: number; to: number; text: string } {
  const { from, to } = editor.state.selection;
  return { from, to, text: editor.state.doc.textBetween(from, to, "\n") };
}

function failed(t: ReturnType<typeof useT>, error: unknown) {
  addNotification({ type: "error", title: t("editor.comments.failed"), message: error instanceof Error ? error.message : undefined });
}

/** Thread id to its first range's start, refreshed as the document changes. */
function usePositions(editor: Editor): Map<string, number> {
  const [positions, setPositions] = useState(() => threadPositions(editor.state.doc));
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const refresh = () => {
      if (timer) return;
      timer = setTimeout(() => {
        timer = null;
        if (!editor.isDestroyed) setPositions(threadPositions(editor.state.doc));
      }, 100);
    };
    setPositions(threadPositions(editor.state.doc));
    editor.on("update", refresh);
    return () => {
      if (timer) clearTimeout(timer);
      editor.off("update", refresh);
    };
  }, [editor]);
  return positions;
}

/**
 * A field that sends its trimmed text once: it clears after the send only when it still
 * holds what was sent, and keeps its text when the send fails.
 */
function useSendField(send: (text: string) => Promise<boolean>) {
  const t = useT();
  const [body, setBody] = useState("");
  const [sending, setSending] = useState(false);
  const bodyRef = useRef(body);
  bodyRef.current = body;
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const text = body.trim();
    if (!text || sending) return;
    setSending(true);
    try {
      if ((await send(text)) && bodyRef.current === body) setBody("");
    } catch (error) {
      failed(t, error);
    } finally {
      setSending(false);
    }
  };
  return { body, setBody, sending, submit };
}

function AddThread({ ctx, onCreated }: { ctx: PanelContext; onCreated: () => void }) {
  const t = useT();
  const selectionEmpty = useEditorStore((s) => s.selectionEmpty);
  const selectedText = useEditorStore((s) => s.selectedText);
  const quote = selectedText.replace(/\s+/g, " ").trim();
  const { body, setBody, sending, submit } = useSendField(async (text) => {
    if (!stillCurrent(ctx)) throw new Error(COMMENT_CONTEXT_CHANGED);
    const selection = selectionOf(ctx.editor);
    if (selection.to <= selection.from) return false;
    const thread = await createCommentThread(ctx.documentId, selection.from, selection.to, text);
    const { editor } = ctx;
    // The mark goes on only where the selected text is still exactly where it was;
    // otherwise the thread stays on the server without text (orphaned).
    if (
      stillCurrent(ctx) &&
      thread.documentId === ctx.documentId &&
      selection.to <= editor.state.doc.content.size &&
      editor.state.doc.textBetween(selection.from, selection.to, "\n") === selection.text
    ) {
      editor.commands.addCommentMark(selection.from, selection.to, thread.id);
    }
    onCreated();
    return true;
  });

  return (
    <form className="kcm-add" onSubmit={submit}>
      {selectionEmpty ? <p className="kcm-muted">{t("editor.comments.select_hint")}</p> : <blockquote className="kcm-quote">{quote}</blockquote>}
      <textarea
        className="kcm-field"
        rows={3}
        value={body}
        placeholder={t("editor.comments.add_placeholder")}
        aria-label={t("editor.comments.add_placeholder")}
        onChange={(e) => setBody(e.target.value)}
      />
      <button type="submit" className="kcm-primary" disabled={selectionEmpty || body.trim() === "" || sending}>
        {t("editor.comments.add")}
      </button>
    </form>
  );
}

function ReplyField({ threadId, onDone }: { threadId: string; onDone: () => void }) {
  const t = useT();
  const { body, setBody, sending, submit } = useSendField(async (text) => {
    await replyToThread(threadId, text);
    onDone();
    return true;
  });
  return (
    <form className="kcm-reply" onSubmit={submit}>
      <input
        className="kcm-field"
        value={body}
        placeholder={t("editor.comments.reply_placeholder")}
        aria-label={t("editor.comments.reply_placeholder")}
        onChange={(e) => setBody(e.target.value)}
      />
      <button type="submit" disabled={body.trim() === "" || sending}>
        {t("editor.comments.reply")}
      </button>
    </form>
  );
}

function ThreadCard({ item, ctx, active, onChanged }: { item: ListedThread; ctx: PanelContext; active: boolean; onChanged: () => void }) {
  const t = useT();
  const { thread, orphaned, position } = item;
  const resolved = thread.status === "resolved";

  const jump = () => {
    if (!stillCurrent(ctx)) return;
    const { editor } = ctx;
    editor.commands.setActiveCommentThread(thread.id);
    if (position === null) return;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.near(editor.state.doc.resolve(position))));
    const dom = editor.view.domAtPos(position).node;
    (dom instanceof Element ? dom : dom.parentElement)?.scrollIntoView({ block: "center" });
  };

  const act = async (run: () => Promise<void>, after?: () => void) => {
    try {
      await run();
      after?.();
    } catch (error) {
      failed(t, error);
    } finally {
      onChanged();
    }
  };

  return (
    <li className="kcm-thread" data-resolved={resolved ? "" : undefined} data-active={active ? "" : undefined} data-thread-id={thread.id}>
      <header className="kcm-thread__head">
        <span className="kcm-thread__title">{t(resolved ? "editor.comments.thread_resolved" : "editor.comments.thread")}</span>
        {orphaned ? <span className="kcm-badge">{t("editor.comments.orphaned")}</span> : null}
      </header>
      <button type="button" className="kcm-thread__comments" onClick={jump}>
        {thread.comments.map((comment) => (
          <p key={comment.id} className="kcm-thread__body">
            {comment.body}
          </p>
        ))}
      </button>
      {resolved ? null : <ReplyField threadId={thread.id} onDone={onChanged} />}
      <div className="kcm-thread__actions">
        <button type="button" onClick={() => void act(() => setThreadStatus(thread.id, resolved ? "open" : "resolved"))}>
          {resolved ? <RotateCcw size={14} aria-hidden="true" /> : <Check size={14} aria-hidden="true" />}
          {t(resolved ? "editor.comments.unresolve" : "editor.comments.resolve")}
        </button>
        <button
          type="button"
          className="kcm-danger"
          onClick={() =>
            void act(
              () => deleteThread(thread.id),
              () => {
                if (stillCurrent(ctx)) ctx.editor.commands.removeCommentMark(thread.id);
              },
            )
          }
        >
          <Trash2 size={14} aria-hidden="true" />
          {t("editor.comments.delete")}
        </button>
      </div>
    </li>
  );
}

const SORT_KEYS: Record<ThreadSort, string> = {
  document: "editor.comments.sort_document",
  newest: "editor.comments.sort_newest",
  oldest: "editor.comments.sort_oldest",
  active: "editor.comments.sort_active",
};

const FILTER_KEYS: Record<keyof ThreadFilters, string> = {
  open: "editor.comments.filter_open",
  resolved: "editor.comments.filter_resolved",
  orphaned: "editor.comments.filter_orphaned",
};

function ListControls() {
  const t = useT();
  const sort = useStore(commentViewStore, (s) => s.commentThreadSort);
  const filters = useStore(commentViewStore, (s) => s.commentThreadFilters);
  const view = commentViewStore.getState();
  return (
    <div className="kcm-controls">
      <Menu>
        <MenuTrigger className="kcm-icon" aria-label={t("editor.comments.sort")} title={t("editor.comments.sort")}>
          <ArrowUpDown size={14} aria-hidden="true" />
        </MenuTrigger>
        <MenuContent align="end">
          <MenuLabel>{t("editor.comments.sort")}</MenuLabel>
          {(Object.keys(SORT_KEYS) as ThreadSort[]).map((key) => (
            <MenuItem key={key} onSelect={() => view.setCommentThreadSort(key)} icon={sort === key ? <Check size={14} /> : <span />}>
              {t(SORT_KEYS[key])}
            </MenuItem>
          ))}
        </MenuContent>
      </Menu>
      <Menu>
        <MenuTrigger className="kcm-icon" aria-label={t("editor.comments.filter")} title={t("editor.comments.filter")}>
          <Filter size={14} aria-hidden="true" />
          {anyFilterOff(filters) ? <span className="kcm-dot" aria-hidden="true" /> : null}
        </MenuTrigger>
        <MenuContent align="end">
          <MenuLabel>{t("editor.comments.filter")}</MenuLabel>
          {(Object.keys(FILTER_KEYS) as Array<keyof ThreadFilters>).map((key) => (
            <MenuItem key={key} onSelect={() => view.setCommentThreadFilter(key, !filters[key])} icon={filters[key] ? <Check size={14} /> : <span />}>
              {t(FILTER_KEYS[key])}
            </MenuItem>
          ))}
          {anyFilterOff(filters) ? (
            <>
              <MenuSeparator />
              <MenuItem onSelect={view.resetCommentThreadFilters}>{t("editor.comments.reset_filters")}</MenuItem>
            </>
          ) : null}
        </MenuContent>
      </Menu>
    </div>
  );
}

function Summary({ threads }: { threads: readonly CommentThread[] }) {
  const t = useT();
  const total = threads.length;
  const resolved = threads.filter((th) => th.status === "resolved").length;
  const open = total - resolved;
  return (
    <PanelHero
      tool="comments"
      heading={total === 0 ? t("editor.comments.hero_none") : t("editor.comments.hero_resolved_of", { n: resolved, total })}
      description={t("editor.comments.hero_description")}
      figures={
        <div className="kcm-figures">
          <span className="kcm-figure">
            <strong>{open}</strong> {t("editor.comments.filter_open")}
          </span>
          <span className="kcm-figure">
            <strong>{total}</strong> {t("editor.comments.hero_total")}
          </span>
          <span className="kcm-figure">
            <strong>{resolved}</strong> {t("editor.comments.filter_resolved")}
          </span>
          {total > 0 ? (
            <SegmentedProgress
              label={t("editor.comments.hero_resolved_of", { n: resolved, total })}
              segments={[
                { id: "resolved", percent: (resolved / total) * 100, tone: "success" },
                { id: "open", percent: (open / total) * 100, tone: "warning" },
              ]}
            />
          ) : null}
        </div>
      }
    />
  );
}

function BoundPanel({ ctx }: { ctx: PanelContext }) {
  const t = useT();
  const queryClient = useQueryClient();
  const key = commentThreadsKey(ctx.userId, ctx.documentId);
  const query = useQuery({ queryKey: key, queryFn: () => listCommentThreads(ctx.userId, ctx.documentId) });
  const reload = () => void queryClient.invalidateQueries({ queryKey: key, exact: true });
  const positions = usePositions(ctx.editor);
  const sort = useStore(commentViewStore, (s) => s.commentThreadSort);
  const filters = useStore(commentViewStore, (s) => s.commentThreadFilters);
  const [activeId, setActiveId] = useState<string | null>(null);

  useEffect(() => {
    const editor = ctx.editor;
    // Leaving the panel lets go of the highlighted thread.
    return () => {
      if (!editor.isDestroyed) editor.commands.setActiveCommentThread(null);
    };
  }, [ctx.editor]);

  const threads = useMemo(() => query.data ?? [], [query.data]);
  const listed = useMemo(() => pairThreads(threads, positions), [threads, positions]);
  const shown = useMemo(() => sortThreads(listed.filter((item) => passesFilters(item, filters)), sort), [listed, filters, sort]);

  return (
    <div className="kcm-panel" data-comments-panel="">
      <div className="kcm-header">
        <h2 className="kcm-title">{t("editor.comments.rail_label")}</h2>
        <ListControls />
      </div>
      <Summary threads={threads} />
      <AddThread ctx={ctx} onCreated={reload} />
      {query.isPending ? <p className="kcm-muted">{t("editor.comments.loading")}</p> : null}
      {query.isError ? <p role="alert">{t("editor.comments.load_failed")}</p> : null}
      {query.isSuccess && threads.length === 0 ? (
        <div className="kcm-empty">
          <p className="kcm-empty__title">{t("editor.comments.empty")}</p>
          <p className="kcm-muted">{t("editor.comments.empty_hint")}</p>
        </div>
      ) : null}
      {threads.length > 0 && anyFilterOff(filters) ? (
        <p className="kcm-muted" data-testid="comments-filtered-count">
          {t("editor.comments.filtered_count", { shown: shown.length, total: threads.length })}
        </p>
      ) : null}
      {threads.length > 0 && shown.length === 0 ? (
        <div className="kcm-empty">
          <p className="kcm-empty__title">{t("editor.comments.no_matches")}</p>
          <p className="kcm-muted">{t("editor.comments.no_matches_hint")}</p>
          <button type="button" onClick={commentViewStore.getState().resetCommentThreadFilters}>
            {t("editor.comments.reset_filters")}
          </button>
        </div>
      ) : null}
      <ul className="kcm-list" onClickCapture={(e) => {
        const id = (e.target as Element).closest("[data-thread-id]")?.getAttribute("data-thread-id");
        if (id && (e.target as Element).closest(".kcm-thread__comments")) setActiveId(id);
      }}>
        {shown.map((item) => (
          <ThreadCard key={item.thread.id} item={item} ctx={ctx} active={item.thread.id === activeId} onChanged={reload} />
        ))}
      </ul>
    </div>
  );
}

export function CommentsPanel() {
  const t = useT();
  const userId = useStore(authStore, (s) => s.user?.id ?? null);
  const documentId = useEditorStore((s) => s.documentId);
  const editor = useEditorStore((s) => s.editorInstance);
  const onDocument = useStore(uiStore, (s) => s.activeSurface?.kind === "document");
  if (!userId || !documentId || !editor || !onDocument) return <p className="kcm-muted kcm-panel">{t("editor.comments.no_document")}</p>;
  return <BoundPanel key={`${userId}:${documentId}`} ctx={{ userId, documentId, editor }} />;
}
