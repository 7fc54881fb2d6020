// The history menu of the chat panel: the twelve newest chats of every document and the
// library, each with where it lives, how long it is and when it last moved. Picking a
// chat of another document carries it there; a library chat opens on the assistant page.
import { useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate } from "react-router";
import { History, Trash2 } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/overlays.tsx";
import { cowriterRunStore } from "../runStore.ts";
import { useSessionList, type CowriterSession } from "../sessions.ts";
import { cachedDocumentTitle, relativeTimeText } from "./relativeTime.ts";
import "./history.css";

export const HISTORY_MENU_SIZE = 12;

export function HistoryMenu(props: { documentId: string | null; currentSessionId: string | null; disabled?: boolean; onNewChat(): void }) {
  const t = useT();
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button type="button" className="cw-tab cw-tab--new" aria-label={t("cowriter.history.menu")} title={t("cowriter.history.menu")} disabled={props.disabled}>
          <History size={14} aria-hidden />
        </button>
      </PopoverTrigger>
      {open && (
        <PopoverContent align="end" label={t("cowriter.history.menu")}>
          <HistoryList {...props} close={() => setOpen(false)} />
        </PopoverContent>
      )}
    </Popover>
  );
}

function HistoryList(props: { documentId: string | null; currentSessionId: string | null; onNewChat(): void; close(): void }) {
  const t = useT();
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const list = useSessionList();
  const now = Date.now();
  const sessions = list.sessions.slice(0, HISTORY_MENU_SIZE);

  const pick = (s: CowriterSession) => {
    const store = cowriterRunStore.getState();
    props.close();
    if (s.documentId && s.documentId === props.documentId) store.setSessionId(s.id, s.documentId);
    else if (s.documentId) {
      store.carrySessionToDocument(s.id, s.documentId);
      navigate(`/documents/${encodeURIComponent(s.documentId)}`);
    } else navigate(`/cowriter/${encodeURIComponent(s.id)}`);
  };

  return (
    <div className="cw-history" data-testid="history-menu">
      <input
        className="cw-history__search"
        type="search"
        value={list.queryText}
        placeholder={t("cowriter.history.search_placeholder")}
        aria-label={t("cowriter.history.search_placeholder")}
        onChange={(e) => list.setQueryText(e.target.value)}
      />
      <button
        type="button"
        className="cw-card__action"
        onClick={() => {
          props.close();
          props.onNewChat();
        }}
      >
        {t("cowriter.history.new")}
      </button>
      {list.error && <p className="cw-card__note" role="alert">{list.error}</p>}
      {!list.isLoading && sessions.length === 0 && <p className="cw-card__note">{t(list.queryText.trim() ? "cowriter.history.no_results" : "cowriter.history.empty")}</p>}
      <ul className="cw-history__list">
        {sessions.map((s) => {
          const where = s.documentId ? (cachedDocumentTitle(queryClient, s.documentId) ?? t("cowriter.history.scope_document")) : t("cowriter.history.scope_library");
          return (
            <li key={s.id} className="cw-history__item" aria-current={s.id === props.currentSessionId ? "true" : undefined}>
              <button type="button" className="cw-history__open" onClick={() => pick(s)}>
                <span className="cw-history__title">{s.title.trim() || t("cowriter.history.new")}</span>
                <small>
                  {where} · {t("cowriter.history.messages", { count: s.messageCount })} · {relativeTimeText(s.updatedAt, now, t)}
                </small>
              </button>
              <button
                type="button"
                className="cw-history__delete"
                aria-label={t("cowriter.history.delete", { title: s.title.trim() || t("cowriter.history.new") })}
                onClick={async () => {
                  await list.remove(s.id);
                  if (s.id === props.currentSessionId) cowriterRunStore.getState().setSessionId(null, props.documentId);
                }}
              >
                <Trash2 size={12} aria-hidden />
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
