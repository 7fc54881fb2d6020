// Files one artifact in projects: a suggestion (once per opening, for documents and
// sources), every project as a checkbox, and a form that creates a project with it.
import { useQueryClient } from "@tanstack/react-query";
import { FolderKanban } from "lucide-react";
import { useState } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/overlays.tsx";
import { failureToast } from "../../core/documents/listCache.ts";
import { organizeApi, useArtifactProjects, useProjects, type ArtifactRef, type ProjectSuggestion } from "./organizeApi.ts";

const MAX_PROJECT_NAME = 120;
const SUGGESTING: readonly string[] = ["document", "research_source"];

export function ProjectPicker({ artifact }: { artifact: ArtifactRef }) {
  const t = useT();
  const queryClient = useQueryClient();
  const projects = useProjects();
  const memberships = useArtifactProjects(artifact);
  const [open, setOpen] = useState(false);
  const [suggestion, setSuggestion] = useState<ProjectSuggestion | "loading" | "dismissed" | null>(null);
  const [name, setName] = useState("");
  const mine = memberships.data ?? [];

  // Every change refetches projects (and with them the inbox and chips); a refusal says so.
  const change = async (run: () => Promise<unknown>) => {
    try {
      await run();
    } catch (error) {
      failureToast(t("tags.change_failed"), error);
    } finally {
      void queryClient.invalidateQueries({ queryKey: queryKeys.projects.all });
    }
  };
  const addTo = (projectId: string) => change(() => organizeApi.addMember(projectId, artifact));
  const createAndAdd = (projectName: string) =>
    change(async () => {
      const project = await organizeApi.createProject(projectName);
      await organizeApi.addMember(project.id, artifact);
    });

  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (!next) {
      setSuggestion(null);
      return;
    }
    if (!SUGGESTING.includes(artifact.artifactType)) return;
    setSuggestion("loading");
    organizeApi
      .suggestProject(artifact)
      .then((answer) => setSuggestion((current) => (current === "loading" ? answer : current)))
      .catch(() => setSuggestion(null));
  };

  const label = mine.length === 0 ? t("projects.chip_label") : mine.length === 1 ? mine[0]!.projectName : t("projects.chip_count", { count: mine.length });
  const shown =
    suggestion && suggestion !== "loading" && suggestion !== "dismissed" && suggestion.kind !== "none"
      ? suggestion.kind === "match" && (!suggestion.match || mine.some((m) => m.projectId === suggestion.match!.projectId))
        ? null
        : suggestion
      : null;

  return (
    <Popover open={open} onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>
        <Button variant="outline" size="xs" leadingIcon={<FolderKanban size={12} />} aria-label={`${t("projects.assign_title")}: ${label}`}>
          {label}
        </Button>
      </PopoverTrigger>
      <PopoverContent label={t("projects.assign_title")} align="start">
        <div className="org-picker">
          <p className="org-picker__title">{t("projects.assign_title")}</p>
          {suggestion === "loading" ? <p className="org-muted">{t("projects.suggest_loading")}</p> : null}
          {shown ? (
            <div className="org-suggestion">
              <p className="org-suggestion__text">
                {shown.kind === "match" ? t("projects.suggest_match", { name: shown.match?.projectName ?? "" }) : t("projects.suggest_new", { name: shown.proposeNew?.name ?? "" })}
              </p>
              {shown.reason ? <p className="org-muted">{shown.reason}</p> : null}
              <div className="org-suggestion__actions">
                <Button
                  size="xs"
                  variant="brand"
                  onClick={() => {
                    setSuggestion("dismissed");
                    if (shown.kind === "match" && shown.match) void addTo(shown.match.projectId);
                    else if (shown.proposeNew?.name) void createAndAdd(shown.proposeNew.name);
                  }}
                >
                  {t("projects.suggest_add")}
                </Button>
                <Button size="xs" variant="ghost" onClick={() => setSuggestion("dismissed")}>
                  {t("projects.suggest_dismiss")}
                </Button>
              </div>
            </div>
          ) : null}
          <ul className="org-picker__list">
            {(projects.data ?? []).map((project) => {
              const membership = mine.find((m) => m.projectId === project.id);
              return (
                <li key={project.id}>
                  <label>
                    <input
                      type="checkbox"
                      checked={membership !== undefined}
                      onChange={() => void (membership ? change(() => organizeApi.removeMember(project.id, membership.membershipId)) : addTo(project.id))}
                    />
                    <span>{project.emoji ? `${project.emoji} ` : ""}{project.name}</span>
                  </label>
                </li>
              );
            })}
          </ul>
          <form
            className="org-picker__form"
            onSubmit={(e) => {
              e.preventDefault();
              const trimmed = name.trim();
              if (!trimmed) return;
              setName("");
              void createAndAdd(trimmed);
            }}
          >
            <input className="k-input" value={name} maxLength={MAX_PROJECT_NAME} placeholder={t("projects.name_placeholder")} aria-label={t("projects.name_placeholder")} onChange={(e) => setName(e.target.value)} />
            <Button type="submit" size="xs" variant="outline" disabled={!name.trim()}>
              {t("projects.create")}
            </Button>
          </form>
        </div>
      </PopoverContent>
    </Popover>
  );
}
