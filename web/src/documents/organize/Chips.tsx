// Chip lists for an artifact's projects and tags: the first few names, then "+n".
import { FolderKanban, Tag as TagIcon } from "lucide-react";
import type { Membership, Tag } from "./organizeApi.ts";
import { tagLabel } from "./organizeApi.ts";
import "./organize.css";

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
