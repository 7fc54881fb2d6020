// The bell in the top bar: the unread count, and a popover with the list in three tabs
// (all, unread, mentions). The live stream that feeds the list starts with the bell,
// once the page is idle, and ends when the bell leaves (sign-out, another layout).
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { AlertTriangle, Archive, Bell, BellDot, CheckCircle2, Clock, Info, XCircle } from "lucide-react";
import { useEffect, useState, type KeyboardEvent } from "react";
import { useNavigate } from "react-router";
import { API_BASE } from "../../core/api/apiBase.ts";
import { openEventStream } from "../../core/stream/openEventStream.ts";
import { getAccessToken, refreshAccessToken } from "../../core/session/accessToken.ts";
import { authStore } from "../../core/session/authStore.ts";
import type { TParams } from "../../core/i18n/t.ts";
import { useT } from "../../core/i18n/useT.ts";
import { whenIdle } from "../../core/ui/idle.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/overlays.tsx";
import { allowedNotificationLink, followAllowedLink } from "./allowedLink.ts";
import { createNotificationStream } from "./notificationStream.ts";
import {
  addOlderPage,
  applyStreamEvent,
  archiveNotification,
  changeOlder,
  fetchNotifications,
  isMention,
  lostOlderItem,
  markAllRead,
  markRead,
  notificationListKey,
  olderCursor,
  parseStreamEvent,
  runNotificationAction,
  snoozeNotification,
  withOlder,
  type NotificationItem,
  type NotificationList,
  type OlderPages,
} from "./notificationsApi.ts";
import "./notifications.css";

type Tab = "all" | "unread" | "mentions";
const TAB_KEY = "kestro-bell-tab";
const HOUR = 3_600_000;

function readTab(): Tab {
  const stored = localStorage.getItem(TAB_KEY);
  return stored === "unread" || stored === "mentions" ? stored : "all";
}

const count = (n: number) => (n > 99 ? "99+" : String(n));

/** "just now", "5 min ago", "3 h ago", "yesterday", "4 d ago": whole units rounded down. */
export function notificationAge(createdAt: string, now: number, t: (key: string, params?: TParams) => string): string {
  const ms = now - Date.parse(createdAt);
  if (!Number.isFinite(ms) || ms < 60_000) return t("notifications.time.just_now");
  if (ms < HOUR) return t("notifications.time.minutes", { count: Math.floor(ms / 60_000) });
  if (ms < 24 * HOUR) return t("notifications.time.hours", { count: Math.floor(ms / HOUR) });
  const days = Math.floor(ms / (24 * HOUR));
  return days === 1 ? t("notifications.time.yesterday") : t("notifications.time.days", { count: days });
}

/** Starts the page's one stream: new events go into the cached list; high-priority ones toast. */
function useNotificationStream() {
  const queryClient = useQueryClient();
  const navigate = useNavigate();
  const t = useT();
  const userId = authStore((s) => s.user?.id ?? null);
  useEffect(() => {
    if (!userId) return;
    const stream = createNotificationStream({
      async connect(signal) {
        let refreshFailed = false;
        let retriedAfterRefresh = false;
        const response = await openEventStream(
          { method: "GET", path: "/v1/notifications/stream", signal },
          {
            baseUrl: API_BASE,
            fetch: (input, init) => fetch(input, { ...init, credentials: "omit" }),
            getAccessToken,
            async refreshAccessToken() {
              const token = await refreshAccessToken();
              if (token) retriedAfterRefresh = true;
              else refreshFailed = true;
              return token;
            },
          },
        );
        return { response, refreshFailed, retriedAfterRefresh };
      },
      onEvent(raw) {
        const event = parseStreamEvent(raw.data);
        if (!event) return;
        const n = event.notification;
        if (n.priority === "high" && n.delivery === "created") {
          const link = allowedNotificationLink(n.payload.actionUrl);
          addNotification({
            type: "warning",
            priority: "high",
            title: n.title,
            message: n.body,
            durationMs: 8000,
            ...(link ? { action: { label: t("notifications.view"), onClick: () => followAllowedLink(link, (p) => void navigate(p)) } } : {}),
          });
        }
        const before = queryClient.getQueryData<NotificationList>(notificationListKey);
        if (!before) return;
        const after = applyStreamEvent(before, event);
        queryClient.setQueryData<NotificationList>(notificationListKey, after);
        if (lostOlderItem(before, after)) void queryClient.invalidateQueries({ queryKey: notificationListKey });
      },
      now: () => Date.now(),
      setTimeout: (run, ms) => window.setTimeout(run, ms),
      clearTimeout: (handle) => window.clearTimeout(handle as number),
      storage: sessionStorage,
      isOnline: () => navigator.onLine !== false,
      onOnline(run) {
        window.addEventListener("online", run, { once: true });
        return () => window.removeEventListener("online", run);
      },
      report: (message) => console.warn(message),
    });
    const onVisibility = () => stream.setHidden(document.visibilityState === "hidden");
    document.addEventListener("visibilitychange", onVisibility);
    const cancelIdle = whenIdle(() => stream.start());
    return () => {
      cancelIdle();
      document.removeEventListener("visibilitychange", onVisibility);
      stream.stop();
    };
  }, [userId, queryClient, navigate, t]);
}

const ICONS = { success: CheckCircle2, warning: AlertTriangle, error: XCircle, info: Info } as const;

export function NotificationBell() {
  const t = useT();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const [idle, setIdle] = useState(false);
  const [tab, setTab] = useState<Tab>(readTab);
  const [open, setOpen] = useState(false);
  useEffect(() => whenIdle(() => setIdle(true)), []);
  useNotificationStream();
  const [failed, setFailed] = useState(false);
  const list = useQuery({
    queryKey: notificationListKey,
    queryFn: async ({ signal }) => {
      try {
        const answer = await fetchNotifications(signal);
        setFailed(false);
        return answer;
      } catch (error) {
        setFailed(true);
        throw error;
      }
    },
    enabled: idle,
    staleTime: 30_000,
    refetchInterval: failed ? 300_000 : 60_000,
    retry: 1,
  });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: notificationListKey });
  // The older pages the writer loaded; the refreshed first page does not cover them, so
  // what the server accepted is applied to them here.
  const [older, setOlder] = useState<OlderPages | null>(null);
  const [olderState, setOlderState] = useState<"idle" | "loading" | "failed">("idle");
  const mutate = useMutation({
    mutationFn: ({ run }: { run: () => Promise<unknown>; older?: Parameters<typeof changeOlder>[1] }) => run(),
    onSuccess: (_answer, { older: change }) => {
      if (change) setOlder((o) => changeOlder(o, change));
      refresh();
    },
  });
  const cursor = list.data ? olderCursor(list.data, older) : null;
  const loadOlder = async () => {
    if (!cursor || !list.data || olderState === "loading") return;
    const firstItems = list.data.items;
    setOlderState("loading");
    try {
      const page = await fetchNotifications(undefined, cursor);
      setOlder((o) => addOlderPage(o, firstItems, page));
      setOlderState("idle");
    } catch {
      setOlderState("failed");
    }
  };

  const items = withOlder(list.data?.items ?? [], older);
  const unread = list.data?.unreadCount ?? 0;
  const mentions = items.filter(isMention);
  const shown = tab === "unread" ? items.filter((i) => !i.isRead) : tab === "mentions" ? mentions : items;
  const chooseTab = (next: Tab) => {
    setTab(next);
    localStorage.setItem(TAB_KEY, next);
  };

  const openItem = (item: NotificationItem) => {
    if (!item.isRead) mutate.mutate({ run: () => markRead(item.id), older: { read: item.id } });
    const link = allowedNotificationLink(item.actionUrl);
    if (link) {
      setOpen(false);
      followAllowedLink(link, (p) => void navigate(p));
    }
  };

  const runAction = (item: NotificationItem, action: NotificationItem["actions"][number]) => {
    if (!item.isRead) mutate.mutate({ run: () => markRead(item.id), older: { read: item.id } });
    if (action.kind === "link") {
      const link = allowedNotificationLink(action.url);
      if (!link) return console.warn(`[NotificationBell] action "${action.id}" url not in allowlist — refusing to open: ${action.url ?? ""}`);
      setOpen(false);
      return followAllowedLink(link, (p) => void navigate(p));
    }
    if (!action.actionId) return console.warn(`[NotificationBell] api action "${action.id}" missing actionId — producer must populate it`);
    mutate.mutate({ run: () => runNotificationAction(item.id, action.actionId!) });
  };

  const label = unread > 0 ? `${t("notifications.title")}, ${count(unread)} ${t("notifications.unread_suffix")}` : t("notifications.title");
  const BellIcon = unread > 0 ? BellDot : Bell;
  const now = Date.now();

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button type="button" className="kn-bell" aria-label={label} data-testid="notification-bell">
          <BellIcon size={17} aria-hidden="true" />
          {unread > 0 ? <span className="kn-bell__count">{count(unread)}</span> : null}
        </button>
      </PopoverTrigger>
      <PopoverContent align="end" label={t("notifications.title")}>
        <div className="kn-pop">
          <header className="kn-pop__head">
            <h2>{t("notifications.title")}</h2>
            {unread > 0 ? (
              <button type="button" className="kn-link" onClick={() => mutate.mutate({ run: markAllRead, older: "all_read" })}>
                {t("notifications.mark_all")}
              </button>
            ) : null}
          </header>
          <div className="kn-tabs" role="tablist">
            {(
              [
                ["all", items.length],
                ["unread", unread],
                ["mentions", mentions.filter((m) => !m.isRead).length],
              ] as const
            ).map(([id, n]) => (
              <button key={id} type="button" role="tab" aria-selected={tab === id} className="kn-tab" onClick={() => chooseTab(id)}>
                {t(`notifications.tabs.${id}`)} <span className="kn-tab__n">{count(n)}</span>
              </button>
            ))}
          </div>
          <ul className="kn-list">
            {shown.length === 0 ? (
              <li className="kn-empty">
                {t(tab === "unread" ? "notifications.empty.all_caught_up" : tab === "mentions" ? "notifications.empty.no_mentions" : "notifications.empty")}
              </li>
            ) : (
              shown.map((item) => {
                const Icon = ICONS[item.type];
                const grouped = typeof item.metadata._groupCount === "number" && item.metadata._groupCount > 1 ? item.metadata._groupCount : null;
                return (
                  <li
                    key={item.id}
                    className="kn-item"
                    data-unread={!item.isRead || undefined}
                    tabIndex={0}
                    onClick={() => openItem(item)}
                    onKeyDown={(e: KeyboardEvent) => {
                      if (e.key === "Enter" && e.target === e.currentTarget) openItem(item);
                    }}
                  >
                    <span className="kn-item__dot" aria-hidden="true" />
                    <Icon size={16} className={`kn-item__icon kn-item__icon--${item.type}`} aria-hidden="true" />
                    <div className="kn-item__main">
                      <p className="kn-item__title">
                        {item.title}
                        {grouped ? ` ×${grouped}` : ""}
                      </p>
                      {item.body ? <p className="kn-item__body">{item.body}</p> : null}
                      <p className="kn-item__age">{notificationAge(item.createdAt, now, t)}</p>
                      {item.actions.length > 0 ? (
                        <div className="kn-item__actions">
                          {item.actions.map((action) => (
                            <button
                              key={action.id}
                              type="button"
                              className="kn-action"
                              data-style={action.style ?? undefined}
                              onClick={(e) => {
                                e.stopPropagation();
                                runAction(item, action);
                              }}
                            >
                              {action.label}
                            </button>
                          ))}
                        </div>
                      ) : null}
                    </div>
                    <div className="kn-item__hover" onClick={(e) => e.stopPropagation()}>
                      <details className="kn-snooze">
                        <summary aria-label={t("notifications.actions.snooze_aria")}>
                          <Clock size={14} aria-hidden="true" />
                        </summary>
                        <div className="kn-snooze__menu">
                          {(
                            [
                              ["notifications.snooze.hour", HOUR],
                              ["notifications.snooze.tomorrow", 24 * HOUR],
                              ["notifications.snooze.next_week", 7 * 24 * HOUR],
                            ] as const
                          ).map(([key, ms]) => (
                            <button key={key} type="button" onClick={() => mutate.mutate({ run: () => snoozeNotification(item.id, Date.now() + ms), older: { gone: item.id } })}>
                              {t(key)}
                            </button>
                          ))}
                        </div>
                      </details>
                      <button type="button" aria-label={t("notifications.actions.archive_aria")} onClick={() => mutate.mutate({ run: () => archiveNotification(item.id), older: { gone: item.id } })}>
                        <Archive size={14} aria-hidden="true" />
                      </button>
                    </div>
                  </li>
                );
              })
            )}
          </ul>
          {cursor ? (
            <div className="kn-older">
              {olderState === "failed" ? (
                <p className="kn-older__error" role="alert">
                  {t("notifications.load_older_failed")}
                </p>
              ) : null}
              <button type="button" className="kn-link" disabled={olderState === "loading"} onClick={() => void loadOlder()}>
                {t(olderState === "loading" ? "common.loading" : "notifications.load_older")}
              </button>
            </div>
          ) : null}
        </div>
      </PopoverContent>
    </Popover>
  );
}
