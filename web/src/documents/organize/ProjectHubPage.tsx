// One project: its members by kind, a tag filter, and per member its tags and removal.
import { ChevronRight, Lock, Network, Star } from "lucide-react";
import { useState } from "react";
import { Link, useParams } from "react-router";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { PageSkeleton } from "../../ui/PageSkeleton.tsx";
import {
  artifactRoute,
  organizeApi,
  tagLabel,
  useOrganizeChange,
  useProjectHub,
  useTagArtifacts,
  useTags,
  type ArtifactType,
  type ProjectMember,
} from "./organizeApi.ts";
import { ArtifactTitle } from "./Chips.tsx";
import { TagInput } from "./TagInput.tsx";
import { useActiveSurface } from "./useSurface.ts";
import "../home/home.css";
import "./organize.css";

const SECTIONS: ReadonlyArray<[string, string]> = [
  ["document", "projects.section_drafts"],
  ["research_source", "projects.section_sources"],
  ["note", "projects.section_notes"],
  ["cowriter_session", "projects.section_sessions"],
  ["research_run", "projects.section_reports"],
  ["certificate", "projects.section_certificate"],
];
const TAGGABLE = ["document", "research_source", "cowriter_session", "research_run"];

function MemberCard({ projectId, member }: { projectId: string; member: ProjectMember }) {
  const t = useT();
  const ref = { artifactType: member.artifactType as ArtifactType, artifactId: member.artifactId };
  const route = artifactRoute(ref);
  const remove = useOrganizeChange(queryKeys.projects.all, () => organizeApi.removeMember(projectId, member.id));
  return (
    <li className="org-member">
      <div className="org-member__top">
        <ArtifactTitle artifact={ref} title={member.title} />
        {member.readOnly ? (
          <span className="org-chip" title={t("projects.read_only")}>
            <Lock size={12} aria-hidden="true" /> {t("projects.read_only")}
          </span>
        ) : (
          <Button variant="ghost" size="xs" onClick={() => remove.mutate()}>
            {t("projects.remove_member")}
          </Button>
        )}
        {route ? (
          <Button asChild variant="outline" size="xs">
            <Link to={route}>{t("projects.open")}</Link>
          </Button>
        ) : null}
      </div>
      {TAGGABLE.includes(member.artifactType) ? <TagInput artifact={ref} /> : null}
    </li>
  );
}

export function ProjectHubPage() {
  const t = useT();
  const { id = "" } = useParams();
  useActiveSurface({ kind: "project", projectId: id });
  const hub = useProjectHub(id);
  const tags = useTags();
  const [tagFilter, setTagFilter] = useState<string | null>(null);
  const tagged = useTagArtifacts(tagFilter);
  const favourite = useOrganizeChange(queryKeys.projects.all, (isFavorite: boolean) => organizeApi.updateProject(id, { isFavorite }));
  usePageTitle(hub.data?.name ?? t("projects.title"));

  if (hub.isPending) return <PageSkeleton variant="list" />;
  if (hub.isError || !hub.data) {
    return (
      <EmptyState
        title={t("projects.not_found")}
        action={
          <Button asChild variant="outline">
            <Link to="/projects">{t("projects.hub_back")}</Link>
          </Button>
        }
      />
    );
  }
  const project = hub.data;
  const carrying = tagFilter && tagged.data ? new Set(tagged.data.map((a) => `${a.artifactType}:${a.artifactId}`)) : null;
  const members = project.members.filter((m) => !tagFilter || (carrying?.has(`${m.artifactType}:${m.artifactId}`) ?? false));
  const sections = SECTIONS.map(([type, key]) => [key, members.filter((m) => m.artifactType === type)] as const).filter(([, list]) => list.length > 0);

  return (
    <div className="org-page">
      <nav className="home-crumbs" aria-label={t("home.breadcrumb_label")}>
        <ol>
          <li>
            <Link to="/projects">{t("projects.title")}</Link>
            <ChevronRight size={14} aria-hidden="true" />
          </li>
          <li>
            <span aria-current="page">{project.name}</span>
          </li>
        </ol>
      </nav>
      <header className="org-header">
        <div>
          <h1 className="home-header__title">{project.emoji ? `${project.emoji} ` : ""}{project.name}</h1>
          {project.description ? <p className="org-muted">{project.description}</p> : null}
        </div>
        <div className="home-header__actions">
          <Button variant="outline" size="sm" leadingIcon={<Star size={14} fill={project.isFavorite ? "currentColor" : "none"} />} aria-pressed={project.isFavorite} onClick={() => favourite.mutate(!project.isFavorite)}>
            {project.isFavorite ? t("projects.favorited") : t("projects.favorite")}
          </Button>
          <Button asChild variant="outline" size="sm">
            <Link to={`/graph?projectId=${encodeURIComponent(project.id)}`}>
              <Network size={14} aria-hidden="true" /> {t("projects.graph_view")}
            </Link>
          </Button>
        </div>
      </header>
      {(tags.data ?? []).length > 0 ? (
        <div className="org-tagfilter" role="group" aria-label={t("projects.filter_by_tag")}>
          <span className="org-muted">{t("projects.filter_by_tag")}</span>
          <button type="button" className="org-chip" aria-pressed={tagFilter === null} onClick={() => setTagFilter(null)}>
            {t("projects.filter_all_tags")}
          </button>
          {(tags.data ?? []).map((tag) => (
            <button key={tag.id} type="button" className="org-chip" aria-pressed={tagFilter === tag.id} onClick={() => setTagFilter((f) => (f === tag.id ? null : tag.id))}>
              {tagLabel(tag)}
            </button>
          ))}
        </div>
      ) : null}
      {sections.length === 0 ? (
        <EmptyState title={t("projects.empty_section")} description={t("projects.empty_section_hint")} />
      ) : (
        sections.map(([key, list]) => (
          <section key={key} className="org-section">
            <h2 className="org-section__title">
              {t(key)} <span className="home-badge">{list.length}</span>
            </h2>
            <ul className="org-members">
              {list.map((m) => (
                <MemberCard key={m.id} projectId={project.id} member={m} />
              ))}
            </ul>
          </section>
        ))
      )}
    </div>
  );
}
