// The writer's tags: a creation form, the list (system mark, usage), and what the
// selected tag labels. The same list serves the page and the right panel's "tags" module.
import { Trash2 } from "lucide-react";
import { useEffect, useState } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useT } from "../../core/i18n/useT.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState } from "../../ui/EmptyState.tsx";
import { Input } from "../../ui/Input.tsx";
import { ArtifactTitle } from "./Chips.tsx";
import { organizeApi, tagLabel, useOrganizeChange, useTagArtifacts, useTags, type Tag } from "./organizeApi.ts";
import { useActiveSurface } from "./useSurface.ts";
import "../home/home.css";
import "./organize.css";

const MAX_TAG_NAME = 60;
/** Beyond this many tags the page suggests a review. */
export const TAG_REVIEW_ABOVE = 40;

function TagCreateForm() {
  const t = useT();
  const [name, setName] = useState("");
  const create = useOrganizeChange(queryKeys.tags.all, (tagName: string) => organizeApi.createTag(tagName));
  return (
    <form
      className="org-create"
      onSubmit={(e) => {
        e.preventDefault();
        if (!name.trim()) return;
        create.mutate(name.trim(), { onSuccess: () => setName("") });
      }}
    >
      <Input value={name} maxLength={MAX_TAG_NAME} placeholder={t("tags.name_placeholder")} aria-label={t("tags.name_placeholder")} onChange={(e) => setName(e.target.value)} />
      <Button type="submit" variant="brand" size="sm" disabled={!name.trim() || create.isPending}>
        {t("tags.create")}
      </Button>
    </form>
  );
}

function TaggedArtifacts({ tag, withHeading }: { tag: Tag; withHeading: boolean }) {
  const t = useT();
  const artifacts = useTagArtifacts(tag.id);
  return (
    <div className="org-tagged">
      {withHeading ? <p className="org-picker__title">{`${t("tags.tagged_with")} · ${tagLabel(tag)}`}</p> : null}
      {artifacts.data && artifacts.data.length === 0 ? <p className="org-muted">{t("tags.artifacts_empty")}</p> : null}
      <ul className="org-tagged__list">
        {(artifacts.data ?? []).map((a) => {
          return (
            <li key={a.assignmentId}>
              <ArtifactTitle artifact={a} title={a.title} className="org-tagged__title" />
              <span className="org-muted"> · {a.artifactType.replace(/_/g, " ")}</span>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function TagList({ tags, selected, onSelect, onDelete }: { tags: readonly Tag[]; selected: string | null; onSelect: (id: string) => void; onDelete?: (tag: Tag) => void }) {
  const t = useT();
  return (
    <ul className="org-taglist" role="listbox" aria-label={t("tags.list_label")}>
      {tags.map((tag) => (
        <li key={tag.id} role="option" aria-selected={selected === tag.id} className="org-taglist__item">
          <button type="button" className="org-taglist__select" onClick={() => onSelect(tag.id)}>
            <span className="org-taglist__name">{tagLabel(tag)}</span>
            {tag.isSystem ? <span className="org-chip">{t("tags.system")}</span> : null}
            <span className="org-muted">{t("tags.usage", { count: tag.usageCount })}</span>
          </button>
          {onDelete && !tag.isSystem ? (
            <button type="button" className="home-row__menu" aria-label={t("tags.delete", { name: tagLabel(tag) })} onClick={() => onDelete(tag)}>
              <Trash2 size={14} aria-hidden="true" />
            </button>
          ) : null}
        </li>
      ))}
    </ul>
  );
}

export function TagsPage() {
  const t = useT();
  usePageTitle(t("tags.title"));
  useActiveSurface({ kind: "tags" });
  const tags = useTags();
  const [selected, setSelected] = useState<string | null>(null);
  const all = tags.data ?? [];
  const tag = all.find((x) => x.id === selected) ?? null;

  // The page takes the width of the right panel while it shows, and gives the assistant back after.
  useEffect(() => {
    const ui = uiStore.getState();
    const wasOpen = ui.isRightPanelOpen;
    ui.setRightPanelOpen(false);
    return () => {
      if (wasOpen) uiStore.getState().setRightPanel("cowriter");
    };
  }, []);

  return (
    <div className="org-page">
      <header className="org-header">
        <div>
          <h1 className="home-header__title">{t("tags.title")}</h1>
          <p className="org-muted">{t("tags.subtitle")}</p>
        </div>
      </header>
      {all.length > TAG_REVIEW_ABOVE ? <div className="home-notice">{t("tags.nudge_review")}</div> : null}
      <TagCreateForm />
      {tags.isError ? <EmptyState title={t("tags.load_error")} /> : null}
      {tags.isSuccess && all.length === 0 ? <EmptyState title={t("tags.empty")} /> : null}
      {all.length > 0 ? (
        <div className="org-tags">
          <TagList tags={all} selected={selected} onSelect={setSelected} />
          <div className="org-tags__detail">{tag ? <TaggedArtifacts tag={tag} withHeading={false} /> : <p className="org-muted">{t("tags.select_hint")}</p>}</div>
        </div>
      ) : null}
    </div>
  );
}

/** The right panel's "tags" module: the list, deleting, and the selected tag's artifacts. */
export function TagsManagerPanel() {
  const t = useT();
  const tags = useTags();
  const [selected, setSelected] = useState<string | null>(null);
  const remove = useOrganizeChange(queryKeys.tags.all, (id: string) => organizeApi.deleteTag(id));
  const all = tags.data ?? [];
  const tag = all.find((x) => x.id === selected) ?? null;
  return (
    <div className="org-panel">
      <TagCreateForm />
      {tags.isSuccess && all.length === 0 ? <EmptyState size="sm" title={t("tags.empty")} /> : null}
      <TagList
        tags={all}
        selected={selected}
        onSelect={(id) => setSelected((current) => (current === id ? null : id))}
        onDelete={(victim) => {
          if (victim.id === selected) setSelected(null);
          remove.mutate(victim.id);
        }}
      />
      {tag ? <TaggedArtifacts tag={tag} withHeading /> : null}
    </div>
  );
}
