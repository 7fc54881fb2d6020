// The assistant page, "/cowriter" and "/cowriter/:sessionId": a home that greets the
// writer as their persona with starting points, the history of every conversation
// ("?view=history"), and a stored conversation. Chats about a document continue in
// that document; a chat without a document is started and continued here, in the chat
// panel the page hosts without an editor (the home stands in its empty thread).
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { useNavigate, useParams, useSearchParams } from "react-router";
import { FilePlus, FileUp, LayoutGrid, List, Library, Search } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { useWordImport } from "../../documents/index.ts";
import { CowriterPanel } from "../CowriterPanel.tsx";
import { cowriterDraftStore } from "../draftStore.ts";
import { cowriterRunStore } from "../runStore.ts";
import { useSessionDetail, useSessionList, type CowriterSession } from "../sessions.ts";
import { useSkills } from "../skills/skills.ts";
import { cachedDocumentTitle, relativeTimeText } from "../history/relativeTime.ts";
import { filterHistory, historyCounts, type HistoryFilters, type HistorySort } from "./historyView.ts";
import { PERSONA_EMOJI, PERSONA_IDS, SELECTED_PERSONA_KEY, usePersona, type PersonaId } from "./personas.ts";
import { PROMPT_CARDS } from "./promptCards.ts";
import "./cowriterPage.css";

const VIEW_KEY = "kestro:cowriter:view";
const SEED_KEY = "kestro_seed_prompt";

export function CowriterPage() {
  const { sessionId = null } = useParams();
  const [params] = useSearchParams();
  const history = params.get("view") === "history";

  useEffect(() => {
    uiStore.getState().setActiveSurface({ kind: "assistant", sessionId });
    return () => {
      const surface = uiStore.getState().activeSurface;
      if (surface?.kind === "assistant") uiStore.getState().setActiveSurface(null);
    };
  }, [sessionId]);

  // A seed prompt (from the query, else once from session storage) becomes the draft.
  useEffect(() => {
    let seed = params.get("seed_prompt") ?? params.get("seed_text");
    if (!seed) {
      try {
        seed = sessionStorage.getItem(SEED_KEY);
        sessionStorage.removeItem(SEED_KEY);
      } catch {
        seed = null;
      }
    }
    if (seed) cowriterDraftStore.getState().setDraftText(seed);
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div className="cwp" data-testid="cowriter-page">
      {history ? <HistoryView /> : <ChatView sessionId={sessionId} />}
    </div>
  );
}

export default CowriterPage;

function firstName(user: { name?: string | null; email?: string | null } | null): string | null {
  const name = user?.name?.trim();
  if (name) return name.split(/\s+/)[0]!;
  const local = user?.email?.split("@")[0]?.trim();
  return local || null;
}

function Home() {
  const t = useT();
  const navigate = useNavigate();
  const [params, setParams] = useSearchParams();
  const user = authStore((s) => s.user);
  const { record, resolved, save } = usePersona(PERSONA_IDS);
  const enabled = PERSONA_IDS.filter((p) => (record.data?.productConfig.personas ?? PERSONA_IDS).includes(p));
  const fromQuery = params.get("persona");
  const [picked, setPicked] = useState<PersonaId | null>(null);
  const persona: PersonaId = picked ?? (fromQuery && (enabled as string[]).includes(fromQuery) ? (fromQuery as PersonaId) : resolved.persona);
  const skills = useSkills();
  const { busy: importing, importFile } = useWordImport();
  const upload = useRef<HTMLInputElement>(null);
  const list = useSessionList();

  // A persona picked before onboarding is saved once the record arrives without one.
  useEffect(() => {
    if (!record.data) return;
    try {
      const local = localStorage.getItem(SELECTED_PERSONA_KEY);
      if (!local) return;
      if (!record.data.persona && (enabled as string[]).includes(local)) save.mutate(local as PersonaId);
      localStorage.removeItem(SELECTED_PERSONA_KEY);
    } catch {
      // Storage refused: nothing to carry over.
    }
  }, [record.data]); // eslint-disable-line react-hooks/exhaustive-deps

  const choose = (p: PersonaId) => {
    setPicked(p);
    if (fromQuery) {
      const next = new URLSearchParams(params);
      next.delete("persona");
      setParams(next, { replace: true });
    }
    if (record.data?.persona !== p) save.mutate(p, { onError: () => setPicked(null) });
  };

  const slugs = new Set(skills.map((s) => s.slug));
  const cards = PROMPT_CARDS.filter((c) => c.personaId === persona).filter((c) => {
    const lead = /^\/([a-z0-9-]+)/.exec(c.prompt)?.[1];
    return !lead || slugs.has(lead);
  });
  const recent = list.sessions.slice(0, 3);

  return (
    <div className="cwp-home">
      <header className="cwp-home__greeting">
        <span className="cwp-home__emoji" aria-hidden>
          {PERSONA_EMOJI[persona]}
        </span>
        <h1>{t("cowriter.home.greeting", { name: firstName(user) ?? t("cowriter.home.author") })}</h1>
        <p className="cwp-muted">{t(`cowriter.persona.${persona}.tagline`)}</p>
        <p className="cwp-muted cwp-small">{t("cowriter.home.disclaimer")}</p>
      </header>

      {enabled.length > 1 && (
        <div className="cwp-pills" role="radiogroup" aria-label={t("cowriter.home.persona_label")}>
          {enabled.map((p) => (
            <button key={p} type="button" role="radio" aria-checked={p === persona} className="cwp-pill" onClick={() => choose(p)}>
              {PERSONA_EMOJI[p]} {t(`cowriter.persona.${p}.short_label`)}
            </button>
          ))}
        </div>
      )}

      <section aria-labelledby="cwp-start">
        <h2 id="cwp-start">{t("cowriter.home.start_title")}</h2>
        <p className="cwp-muted">{t("cowriter.home.start_hint")}</p>
        <div className="cwp-cards">
          <button type="button" className="cwp-card" onClick={() => navigate("/documents/new")}>
            <FilePlus size={18} aria-hidden />
            <strong>{t("cowriter.home.blank_title")}</strong>
            <small>{t("cowriter.home.blank_description")}</small>
          </button>
          <button type="button" className="cwp-card" disabled={importing} onClick={() => upload.current?.click()}>
            <FileUp size={18} aria-hidden />
            <strong>{t("cowriter.home.upload_title")}</strong>
            <small>{t("cowriter.home.upload_description")}</small>
          </button>
          <input
            ref={upload}
            type="file"
            hidden
            accept=".docx,.txt,.md"
            onChange={(e) => {
              const file = e.target.files?.[0];
              e.target.value = "";
              if (file) void importFile(file);
            }}
          />
          <button type="button" className="cwp-card" onClick={() => navigate("/search?tab=deep")}>
            <Search size={18} aria-hidden />
            <strong>{t("cowriter.home.research_title")}</strong>
            <small>{t("cowriter.home.research_description")}</small>
          </button>
          <button type="button" className="cwp-card" onClick={() => navigate("/library")}>
            <Library size={18} aria-hidden />
            <strong>{t("cowriter.home.sources_title")}</strong>
            <small>{t("cowriter.home.sources_description")}</small>
          </button>
        </div>
        <p className="cwp-muted cwp-small">{t("cowriter.home.templates_not_built")}</p>
      </section>

      <section aria-labelledby="cwp-prompts">
        <h2 id="cwp-prompts">{t("cowriter.home.templates_title", { persona: t(`cowriter.persona.${persona}.label`) })}</h2>
        <div className="cwp-cards">
          {cards.map((c) => (
            <button
              key={c.id}
              type="button"
              className="cwp-card cwp-card--prompt"
              data-card-id={c.id}
              title={c.prompt}
              onClick={() => {
                cowriterDraftStore.getState().setDraftText(c.prompt + " ");
                focusComposer();
              }}
            >
              <span className="cwp-card__badge">{t(`cowriter.template.${c.id}.badge`)}</span>
              <strong>{t(`cowriter.template.${c.id}.title`)}</strong>
              <small>{t(`cowriter.template.${c.id}.description`)}</small>
            </button>
          ))}
        </div>
      </section>

      {recent.length > 0 && (
        <section aria-labelledby="cwp-recent">
          <h2 id="cwp-recent">{t("cowriter.home.recent_title")}</h2>
          <SessionCards sessions={recent} view="list" />
          <p className="cwp-muted cwp-small">{t("cowriter.home.recent_count", { shown: recent.length, total: list.sessions.length })}</p>
        </section>
      )}
    </div>
  );
}

function SessionCards({ sessions, view }: { sessions: readonly CowriterSession[]; view: "grid" | "list" }) {
  const t = useT();
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const now = Date.now();
  return (
    <ul className={`cwp-sessions cwp-sessions--${view}`}>
      {sessions.map((s) => (
        <li key={s.id}>
          <button type="button" className="cwp-session" onClick={() => navigate(`/cowriter/${encodeURIComponent(s.id)}`)}>
            <strong>{s.title.trim() || t("cowriter.home.untitled_session")}</strong>
            <small>
              {s.documentId ? (cachedDocumentTitle(queryClient, s.documentId) ?? t("cowriter.history.scope_document")) : t("cowriter.history.scope_library")} ·{" "}
              {t("cowriter.history.messages", { count: s.messageCount })} · {relativeTimeText(s.updatedAt, now, t)}
              {s.pinned ? ` · ${t("cowriter.history.pinned")}` : ""}
            </small>
          </button>
        </li>
      ))}
    </ul>
  );
}

function readView(): "grid" | "list" {
  try {
    return localStorage.getItem(VIEW_KEY) === "list" ? "list" : "grid";
  } catch {
    return "grid";
  }
}

function HistoryView() {
  const t = useT();
  const navigate = useNavigate();
  const list = useSessionList();
  const [scope, setScope] = useState<HistoryFilters["scope"]>("all");
  const [sort, setSort] = useState<HistorySort>("updated");
  const [view, setView] = useState<"grid" | "list">(readView);
  const search = useRef<HTMLInputElement>(null);
  const filters: HistoryFilters = { scope };
  const shown = useMemo(() => filterHistory(list.sessions, filters, sort, t("cowriter.home.untitled_session")), [list.sessions, scope, sort, t]); // eslint-disable-line react-hooks/exhaustive-deps
  const counts = historyCounts(list.sessions);
  const active = (scope !== "all" ? 1 : 0) + (list.pinnedOnly ? 1 : 0) + (list.showArchived ? 1 : 0);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const target = e.target as HTMLElement | null;
      if (e.key === "/" && !(target && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)))) {
        e.preventDefault();
        search.current?.focus();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const setViewKept = (v: "grid" | "list") => {
    setView(v);
    try {
      localStorage.setItem(VIEW_KEY, v);
    } catch {
      // Storage refused: the choice lasts for this visit.
    }
  };
  const tile = (id: "all" | "documents" | "library" | "pinned", label: string, count: number) => {
    const on = id === "pinned" ? list.pinnedOnly : scope === id && !list.pinnedOnly;
    return (
      <button
        type="button"
        className="cwp-tile"
        aria-pressed={on}
        onClick={() => {
          if (id === "pinned") list.setPinnedOnly(!list.pinnedOnly);
          else {
            list.setPinnedOnly(false);
            setScope(id);
          }
        }}
      >
        <strong>{count}</strong> {label}
      </button>
    );
  };

  return (
    <div className="cwp-history" data-testid="cowriter-history">
      <header className="cwp-history__head">
        <h1>{t("cowriter.history.all_title")}</h1>
        <button
          type="button"
          className="cwp-pill"
          onClick={async () => {
            const created = await list.create(null);
            if (created) navigate(`/cowriter/${encodeURIComponent(created.id)}`);
          }}
        >
          {t("cowriter.history.new")}
        </button>
      </header>
      <div className="cwp-tiles">
        {tile("all", t("cowriter.history.tile_all"), counts.all)}
        {tile("documents", t("cowriter.history.tile_documents"), counts.documents)}
        {tile("library", t("cowriter.history.tile_library"), counts.library)}
        {tile("pinned", t("cowriter.history.tile_pinned"), counts.pinned)}
      </div>
      <div className="cwp-history__tools">
        <input
          ref={search}
          type="search"
          className="cwp-search"
          value={list.queryText}
          placeholder={t("cowriter.history.search_placeholder")}
          aria-label={t("cowriter.history.search_placeholder")}
          onChange={(e) => list.setQueryText(e.target.value)}
        />
        <label>
          {t("cowriter.history.sort_title")}{" "}
          <select value={sort} onChange={(e) => setSort(e.target.value as HistorySort)}>
            <option value="updated">{t("cowriter.history.sort_updated")}</option>
            <option value="created">{t("cowriter.history.sort_created")}</option>
            <option value="title">{t("cowriter.history.sort_title_az")}</option>
          </select>
        </label>
        <fieldset className="cwp-filters">
          <legend>
            {t("cowriter.history.filter_title")}
            {active > 0 ? ` (${active})` : ""}
          </legend>
          <select aria-label={t("cowriter.history.filter_title")} value={scope} onChange={(e) => setScope(e.target.value as HistoryFilters["scope"])}>
            <option value="all">{t("cowriter.history.filter_scope_all")}</option>
            <option value="documents">{t("cowriter.history.filter_scope_documents")}</option>
            <option value="library">{t("cowriter.history.filter_scope_library")}</option>
          </select>
          <label>
            <input type="checkbox" checked={list.pinnedOnly} onChange={(e) => list.setPinnedOnly(e.target.checked)} /> {t("cowriter.history.filter_pinned_only")}
          </label>
          <label>
            <input type="checkbox" checked={list.showArchived} onChange={(e) => list.setShowArchived(e.target.checked)} /> {t("cowriter.history.filter_show_archived")}
          </label>
          {active > 0 && (
            <button
              type="button"
              className="cwp-link"
              onClick={() => {
                setScope("all");
                list.setPinnedOnly(false);
                list.setShowArchived(false);
              }}
            >
              {t("cowriter.history.clear_filters")}
            </button>
          )}
        </fieldset>
        <span className="cwp-viewtoggle">
          <button type="button" aria-pressed={view === "grid"} aria-label={t("cowriter.history.view_grid")} onClick={() => setViewKept("grid")}>
            <LayoutGrid size={14} aria-hidden />
          </button>
          <button type="button" aria-pressed={view === "list"} aria-label={t("cowriter.history.view_list")} onClick={() => setViewKept("list")}>
            <List size={14} aria-hidden />
          </button>
        </span>
      </div>
      {list.error && <p role="alert">{list.error}</p>}
      {!list.isLoading && list.sessions.length === 0 && !list.queryText && active === 0 ? (
        <p className="cwp-muted">{t("cowriter.history.empty")}</p>
      ) : !list.isLoading && shown.length === 0 ? (
        <p className="cwp-muted">{t("cowriter.history.no_results")}</p>
      ) : (
        <SessionCards sessions={shown} view={view} />
      )}
    </div>
  );
}

function focusComposer(): void {
  requestAnimationFrame(() => {
    const field = document.querySelector<HTMLTextAreaElement>("[data-cowriter-composer]");
    field?.focus();
    field?.setSelectionRange(field.value.length, field.value.length);
  });
}

/** The home or a stored conversation: chats without a document go on in the page's chat panel. */
function ChatView({ sessionId }: { sessionId: string | null }) {
  const t = useT();
  const navigate = useNavigate();
  const detail = useSessionDetail(sessionId);
  const onSessionChange = useCallback((id: string) => navigate(`/cowriter/${encodeURIComponent(id)}`, { replace: true }), [navigate]);
  if (sessionId && detail.data?.documentId) return <DocumentSessionView sessionId={sessionId} />;
  return (
    <div className="cwp-chat" data-testid="cowriter-library-chat">
      {sessionId && (
        <header className="cwp-history__head">
          <h1>{detail.data ? detail.data.title.trim() || t("cowriter.home.untitled_session") : ""}</h1>
          <span className="cwp-chat__actions">
            <button type="button" className="cwp-pill" onClick={() => navigate("/cowriter")}>
              {t("cowriter.page.new_chat")}
            </button>
            <button type="button" className="cwp-pill" onClick={() => navigate("/cowriter?view=history")}>
              {t("cowriter.history.all_title")}
            </button>
          </span>
        </header>
      )}
      {sessionId && detail.isError && <p role="alert">{t("cowriter.page.load_failed")}</p>}
      <CowriterPanel library={{ sessionId, onSessionChange, home: <Home /> }} />
    </div>
  );
}

function DocumentSessionView({ sessionId }: { sessionId: string }) {
  const t = useT();
  const navigate = useNavigate();
  const detail = useSessionDetail(sessionId);
  const session = detail.data;
  const messages = (session?.messages ?? []).filter((m) => !(m.role === "user" && m.content?.startsWith("[PLAN_STEP]")));
  return (
    <div className="cwp-session-view">
      <header className="cwp-history__head">
        <h1>{session ? session.title.trim() || t("cowriter.home.untitled_session") : ""}</h1>
        <button type="button" className="cwp-pill" onClick={() => navigate("/cowriter?view=history")}>
          {t("cowriter.history.all_title")}
        </button>
      </header>
      {detail.isError && <p role="alert">{t("cowriter.page.load_failed")}</p>}
      <div className="cwp-thread">
        {messages.map((m) => (
          <div key={m.id} className={`cw-msg cw-msg--${m.role === "user" ? "user" : "assistant"}`}>
            <p>{m.content}</p>
          </div>
        ))}
      </div>
      <p className="cwp-muted">{t("cowriter.page.document_chat_hint")}</p>
      {session?.documentId && (
        <button
          type="button"
          className="cwp-pill"
          onClick={() => {
            cowriterRunStore.getState().carrySessionToDocument(session.id, session.documentId!);
            navigate(`/documents/${encodeURIComponent(session.documentId!)}`);
          }}
        >
          {t("cowriter.page.continue_in_document")}
        </button>
      )}
    </div>
  );
}
