// The project picker and the tag input side by side, each only while its module flag is on.
import { ProjectPicker } from "./ProjectPicker.tsx";
import { TagInput } from "./TagInput.tsx";
import { useOrganizeFlag, type ArtifactRef } from "./organizeApi.ts";

export function ArtifactOrganizeChips({ artifact }: { artifact: ArtifactRef }) {
  const projects = useOrganizeFlag("projects");
  const tags = useOrganizeFlag("tags");
  if (!projects && !tags) return null;
  return (
    <div className="org-organize">
      {projects ? <ProjectPicker artifact={artifact} /> : null}
      {tags ? <TagInput artifact={artifact} /> : null}
    </div>
  );
}
