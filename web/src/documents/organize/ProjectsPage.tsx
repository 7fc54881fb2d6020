// Every project as a card: name, item counts, favourite, menu; a search and a creation form.
import { Folder, MoreHorizontal, Plus, Search } from "lucide-react";
import { useState } from "react";
import { Link, useNavigate } from "react-router";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { Input } from "../../ui/Input.tsx";
import { PageSkeleton } from "../../ui/PageSkeleton.tsx";
import { Menu, MenuContent, MenuItem, MenuTrigger } from "../../ui/overlays.tsx";
import { organizeApi, useOrganizeChange, useProjects, type Project } from "./organizeApi.ts";
import { SearchBar, StarToggle } from "./Chips.tsx";
import { ProjectsNavigationTabs } from "./ProjectsNavigationTabs.tsx";
import { useActiveSurface } from "./useSurface.ts";
import "../home/home.css";
import "./organize.css";

const MAX_PROJECT_NAME = 120;

export function ProjectCreateForm({ onDone }: { onDone?: () => void }) {
  const t = useT();
  const [name, setName] = useState("");
  const create = useOrganizeChange(queryKeys.projects.all, (projectName: string) => organizeApi.createProject(projectName));
  return (
    <form
      className="org-create"
      onSubmit={(e) => {
        e.preventDefault();
        const trimmed = name.trim();
        if (!trimmed) return;
        create.mutate(trimmed, { onSuccess: () => (setName(""), onDone?.()) });
      }}
    >
      <Input autoFocus value={name} maxLength={MAX_PROJECT_NAME} placeholder={t("projects.name_placeholder")} aria-label={t("projects.name_placeholder")} onChange={(e) => setName(e.target.value)} />
      <Button type="submit" variant="brand" size="sm" disabled={!name.trim() || create.isPending}>
        {t("projects.create")}
      </Button>
      {onDone ? (
        <Button type="button" variant="ghost" size="sm" onClick={onDone}>
          {t("projects.cancel")}
        </Button>
      ) : null}
    </form>
  );
}

function ProjectCard({ project }: { project: Project }) {
  const t = useT();
  const navigate = useNavigate();
  const favourite = useOrganizeChange(queryKeys.projects.all, (isFavorite: boolean) => organizeApi.updateProject(project.id, { isFavorite }));
  const remove = useOrganizeChange(queryKeys.projects.all, () => organizeApi.deleteProject(project.id));
  const total = project.counts.document + project.counts.research_source + project.counts.cowriter_session;
  const badges = [
    project.counts.document > 0 ? t("projects.badge_drafts", { count: project.counts.document }) : null,
    project.counts.research_source > 0 ? t("projects.badge_sources", { count: project.counts.research_source }) : null,
    project.counts.cowriter_session > 0 ? t("projects.badge_sessions", { count: project.counts.cowriter_session }) : null,
  ].filter((b): b is string => b !== null);
  return (
    <li className="org-card">
      <div className="org-card__top">
        <span className="org-card__emoji" aria-hidden="true">{project.emoji ?? <Folder size={20} />}</span>
        <StarToggle
          on={project.isFavorite}
          label={t(project.isFavorite ? "projects.favorite_remove" : "projects.favorite_add")}
          onToggle={() => favourite.mutate(!project.isFavorite)}
        />
        <Menu>
          <MenuTrigger asChild>
            <button type="button" className="home-row__menu" aria-label={t("projects.menu", { name: project.name })}>
              <MoreHorizontal size={16} aria-hidden="true" />
            </button>
          </MenuTrigger>
          <MenuContent align="end">
            <MenuItem onSelect={() => void navigate(`/projects/${project.id}`)}>{t("projects.open_hub")}</MenuItem>
            <MenuItem onSelect={() => void navigate(`/graph?projectId=${encodeURIComponent(project.id)}`)}>{t("projects.view_graph")}</MenuItem>
            <MenuItem
              onSelect={() => {
                if (window.confirm(t("projects.delete_confirm", { name: project.name }))) remove.mutate();
              }}
            >
              {t("projects.delete")}
            </MenuItem>
          </MenuContent>
        </Menu>
      </div>
      <Link className="org-card__name" to={`/projects/${project.id}`}>
        {project.name}
      </Link>
      <p className="org-muted">{total === 1 ? t("projects.items_count_one") : t("projects.items_count", { count: total })}</p>
      <div className="org-card__badges">
        {badges.length > 0 ? badges.map((b) => <span key={b} className="org-chip">{b}</span>) : <span className="org-muted">{t("projects.no_items")}</span>}
      </div>
    </li>
  );
}

export function ProjectsPage() {
  const t = useT();
  usePageTitle(t("projects.title"));
  useActiveSurface({ kind: "projects" });
  const projects = useProjects();
  const [creating, setCreating] = useState(false);
  const [search, setSearch] = useState("");
  const all = projects.data ?? [];
  const shown = all.filter((p) => p.name.toLowerCase().includes(search.trim().toLowerCase()));

  return (
    <div className="org-page">
      <header className="org-header">
        <div>
          <h1 className="home-header__title">{t("projects.title")}</h1>
          <p className="org-muted">{t("projects.subtitle")}</p>
        </div>
        <Button variant="brand" size="sm" leadingIcon={<Plus size={16} />} onClick={() => setCreating((c) => !c)}>
          {t("projects.new")}
        </Button>
      </header>
      <ProjectsNavigationTabs />
      {creating ? <ProjectCreateForm onDone={() => setCreating(false)} /> : null}
      {projects.isPending ? (
        <PageSkeleton variant="grid" />
      ) : projects.isError ? (
        <EmptyState title={t("projects.load_error")} description={projects.error.message || undefined} />
      ) : all.length === 0 ? (
        <EmptyState icon={<Folder size={28} />} title={t("projects.empty")} description={t("projects.empty_hint")} action={<ProjectCreateForm />} />
      ) : (
        <>
          <SearchBar value={search} label={t("projects.search_placeholder")} count={t("projects.count", { count: shown.length })} onChange={setSearch} />
          {shown.length === 0 ? (
            <EmptyState icon={<Search size={28} />} title={t("projects.no_match")} description={t("projects.no_match_hint")} />
          ) : (
            <ul className="org-grid">
              {shown.map((p) => (
                <ProjectCard key={p.id} project={p} />
              ))}
            </ul>
          )}
        </>
      )}
    </div>
  );
}
