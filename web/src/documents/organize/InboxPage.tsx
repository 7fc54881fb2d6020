// Artifacts that belong to no project, each with the project picker to file it.
import { BookOpen, FileText, Inbox, MessageSquare, Search } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { PageSkeleton } from "../../ui/PageSkeleton.tsx";
import { artifactRoute, useInbox, type ArtifactRef, type ArtifactType } from "./organizeApi.ts";
import { ArtifactTitle, SearchBar } from "./Chips.tsx";
import { ProjectPicker } from "./ProjectPicker.tsx";
import { ProjectsNavigationTabs } from "./ProjectsNavigationTabs.tsx";
import { useActiveSurface } from "./useSurface.ts";
import "../home/home.css";
import "./organize.css";

const ICONS: Record<string, typeof FileText> = { document: FileText, research_source: BookOpen, cowriter_session: MessageSquare };

export function InboxPage() {
  const t = useT();
  const language = useInterfaceLanguage();
  usePageTitle(t("projects.inbox"));
  useActiveSurface({ kind: "projects" });
  const inbox = useInbox();
  const [search, setSearch] = useState("");
  const all = inbox.data ?? [];
  const needle = search.trim().toLowerCase();
  const shown = all.filter((i) => !needle || i.title.toLowerCase().includes(needle) || i.artifactType.replace(/_/g, " ").includes(needle));
  const dates = new Intl.DateTimeFormat(language, { dateStyle: "medium" });

  return (
    <div className="org-page">
      <header className="org-header">
        <div>
          <h1 className="home-header__title">{t("projects.title")}</h1>
          <p className="org-muted">{t("projects.inbox_subtitle")}</p>
        </div>
      </header>
      <ProjectsNavigationTabs />
      {inbox.isPending ? (
        <PageSkeleton variant="list" />
      ) : all.length === 0 ? (
        <EmptyState icon={<Inbox size={28} />} title={t("projects.inbox_empty")} description={t("projects.inbox_empty_hint")} />
      ) : (
        <>
          <SearchBar value={search} label={t("projects.inbox_search")} count={t("projects.inbox_count", { count: shown.length })} onChange={setSearch} />
          {shown.length === 0 ? (
            <EmptyState icon={<Search size={28} />} title={t("projects.inbox_no_match")} description={t("projects.no_match_hint")} />
          ) : (
            <ul className="home-list">
              {shown.map((item) => {
                const ref: ArtifactRef = { artifactType: item.artifactType as ArtifactType, artifactId: item.artifactId };
                const route = artifactRoute(ref);
                const Icon = ICONS[item.artifactType] ?? FileText;
                return (
                  <li key={`${item.artifactType}:${item.artifactId}`} className="home-row org-inbox-row" data-artifact-id={item.artifactId}>
                    <span className="home-row__icon" aria-hidden="true">
                      <Icon size={18} />
                    </span>
                    <div className="home-row__body">
                      <ArtifactTitle artifact={ref} title={item.title} />
                      <p className="home-row__meta">
                        {item.createdAt ? dates.format(new Date(item.createdAt)) : t("projects.unfiled")} · {item.artifactType.replace(/_/g, " ")}
                      </p>
                    </div>
                    <ProjectPicker artifact={ref} />
                    {route ? (
                      <Button asChild variant="ghost" size="xs">
                        <Link to={route}>{t("projects.open")}</Link>
                      </Button>
                    ) : null}
                  </li>
                );
              })}
            </ul>
          )}
        </>
      )}
    </div>
  );
}
