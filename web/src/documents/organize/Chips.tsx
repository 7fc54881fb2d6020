// Chip lists for an artifact's projects and tags: the first few names, then "+n".
import { FolderKanban, Search, Star, Tag as TagIcon } from "lucide-react";
import { Input } from "../../ui/Input.tsx";
import { Link } from "react-router";
import type { ArtifactRef, Membership, Tag } from "./organizeApi.ts";
import { artifactRoute, tagLabel } from "./organizeApi.ts";
import "./organize.css";

/** An artifact's title: a link where it has a page here, else plain text. */
export function ArtifactTitle({ artifact, title, className = "home-row__title" }: { artifact: { artifactType: string; artifactId: string }; title: string; className?: string }) {
  const route = artifactRoute(artifact as ArtifactRef);
  return route ? (
    <Link className={className} to={route}>
      {title}
    </Link>
  ) : (
    <span className={className}>{title}</span>
  );
}

function Rest({ count }: { count: number }) {
  return count > 0 ? <span className="org-chip org-chip--rest">+{count}</span> : null;
}

export function ArtifactProjectChips({ projects, max = 2 }: { projects: readonly Membership[]; max?: number }) {
  if (projects.length === 0) return null;
  return (
    <span className="org-chips" data-kind="projects">
      {projects.slice(0, max).map((p) => (
        <span key={p.membershipId} className="org-chip org-chip--project" title={p.projectName}>
          <FolderKanban size={12} aria-hidden="true" />
          {p.projectName}
        </span>
      ))}
      <Rest count={projects.length - max} />
    </span>
  );
}

export function ArtifactTagChips({ tags, max = 3 }: { tags: readonly Tag[]; max?: number }) {
  if (tags.length === 0) return null;
  return (
    <span className="org-chips" data-kind="tags">
      {tags.slice(0, max).map((tag) => (
        <span key={tag.id} className="org-chip org-chip--tag" title={tagLabel(tag)}>
          <TagIcon size={12} aria-hidden="true" />
          {tagLabel(tag)}
        </span>
      ))}
      <Rest count={tags.length - max} />
    </span>
  );
}

/** A search field with the number of matches beside it. */
export function SearchBar({ value, label, count, onChange }: { value: string; label: string; count: string; onChange: (text: string) => void }) {
  return (
    <div className="org-toolbar">
      <label className="home-search">
        <Search size={16} aria-hidden="true" className="home-search__icon" />
        <Input type="search" value={value} placeholder={label} aria-label={label} onChange={(e) => onChange(e.target.value)} />
      </label>
      <span className="org-muted">{count}</span>
    </div>
  );
}

/** A star that adds to or removes from the favourites. */
export function StarToggle({ on, label, disabled, onToggle }: { on: boolean; label: string; disabled?: boolean; onToggle: () => void }) {
  return (
    <button type="button" className="home-card__star" data-on={on ? "" : undefined} aria-pressed={on} aria-label={label} disabled={disabled} onClick={onToggle}>
      <Star size={14} fill={on ? "currentColor" : "none"} aria-hidden="true" />
    </button>
  );
}
