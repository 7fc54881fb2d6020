// Project and tag chips of the listed documents, fetched in one batch per kind and
// only while their module flags are on.
import { useMemo } from "react";
import type { DocumentListItem } from "../../core/documents/documentTypes.ts";
import { ArtifactProjectChips, ArtifactTagChips } from "../organize/Chips.tsx";
import { useOrganizeFlag, useProjectsForArtifacts, useTagsForArtifacts, type ArtifactRef, type Membership, type Tag } from "../organize/organizeApi.ts";

export interface HomeChips {
  projects: Map<string, Membership[]> | null;
  tags: Map<string, Tag[]> | null;
}

export function useDocumentChips(docs: readonly Pick<DocumentListItem, "id">[]): HomeChips {
  const refs = useMemo<ArtifactRef[]>(() => docs.map((d) => ({ artifactType: "document", artifactId: d.id })), [docs]);
  const projectsOn = useOrganizeFlag("projects");
  const tagsOn = useOrganizeFlag("tags");
  const projects = useProjectsForArtifacts(refs);
  const tags = useTagsForArtifacts(refs);
  return useMemo(
    () => ({
      projects: projectsOn && projects.data ? new Map(projects.data.map((e) => [e.artifactId, e.projects])) : null,
      tags: tagsOn && tags.data ? new Map(tags.data.map((e) => [e.artifactId, e.tags.map((a) => a.tag)])) : null,
    }),
    [projectsOn, tagsOn, projects.data, tags.data],
  );
}

/** Up to one project and two tags on a row or card. */
export function DocumentChips({ chips, documentId }: { chips: HomeChips; documentId: string }) {
  const projects = chips.projects?.get(documentId) ?? [];
  const tags = chips.tags?.get(documentId) ?? [];
  if (projects.length === 0 && tags.length === 0) return null;
  return (
    <span className="home-chips">
      <ArtifactProjectChips projects={projects} max={1} />
      <ArtifactTagChips tags={tags} max={2} />
    </span>
  );
}
