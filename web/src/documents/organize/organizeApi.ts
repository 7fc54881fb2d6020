// Projects, tags and the inbox: calls, query hooks and the label rules. Each hook asks
// the server only when its module flag is on and the flags have loaded; each change
// refetches its family, so a refused change shows the server's state (and says so).
import { useMutation, useQuery, useQueryClient, type QueryKey } from "@tanstack/react-query";
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useModuleFlags, useModuleFlagsLoaded } from "../../core/flags/hooks.ts";
import { t } from "../../core/i18n/t.ts";
import { failureToast } from "../../core/documents/listCache.ts";

export const ARTIFACT_TYPES = ["document", "research_source", "cowriter_session", "research_run", "note", "certificate"] as const;
export type ArtifactType = (typeof ARTIFACT_TYPES)[number];
export interface ArtifactRef {
  artifactType: ArtifactType;
  artifactId: string;
}

/** Where an artifact opens, when it has a page here. */
export function artifactRoute(ref: ArtifactRef): string | null {
  if (ref.artifactType === "document") return `/documents/${ref.artifactId}`;
  if (ref.artifactType === "research_source") return `/library/source/${ref.artifactId}`;
  return null;
}

const text = z.string().catch("");
const count = z.number().int().catch(0);

const projectSchema = z.object({
  id: z.string(),
  name: z.string(),
  emoji: z.string().nullable().catch(null),
  description: z.string().nullable().catch(null),
  isFavorite: z.boolean().catch(false),
  memberCount: count,
  counts: z.object({ document: count, research_source: count, cowriter_session: count }).catch({ document: 0, research_source: 0, cowriter_session: 0 }),
});
export type Project = z.infer<typeof projectSchema>;

const memberSchema = z.object({
  id: z.string(),
  artifactType: z.string(),
  artifactId: z.string(),
  title: text,
  readOnly: z.boolean().catch(false),
});
export type ProjectMember = z.infer<typeof memberSchema>;
const hubSchema = projectSchema.extend({ members: z.array(memberSchema).catch([]) });
export type ProjectHub = z.infer<typeof hubSchema>;

const membershipSchema = z.object({ projectId: z.string(), projectName: text, membershipId: z.string() });
export type Membership = z.infer<typeof membershipSchema>;
const inboxItemSchema = z.object({ artifactType: z.string(), artifactId: z.string(), title: text, createdAt: z.string().nullable().catch(null) });
export type InboxItem = z.infer<typeof inboxItemSchema>;

const projectSuggestionSchema = z.object({
  kind: z.enum(["match", "proposeNew", "none"]).catch("none"),
  match: z.object({ projectId: z.string(), projectName: text }).nullable().optional().catch(null),
  proposeNew: z.object({ name: text }).nullable().optional().catch(null),
  reason: text.optional(),
});
export type ProjectSuggestion = z.infer<typeof projectSuggestionSchema>;

const tagSchema = z.object({ id: z.string(), name: z.string(), normalizedName: text, isSystem: z.boolean().catch(false), usageCount: count });
export type Tag = z.infer<typeof tagSchema>;
const assignmentSchema = z.object({ assignmentId: z.string(), tag: tagSchema });
export type TagAssignment = z.infer<typeof assignmentSchema>;
const taggedSchema = z.object({ assignmentId: z.string(), artifactType: z.string(), artifactId: z.string(), title: text });
export type TaggedArtifact = z.infer<typeof taggedSchema>;
const tagSuggestionSchema = z.object({ tagId: z.string().nullable().optional(), proposeName: z.string().nullable().optional(), reason: text.optional() });
export type TagSuggestion = z.infer<typeof tagSuggestionSchema>;

const SYSTEM_TAG_KEYS: Record<string, string> = {
  draft: "tags.system_draft",
  "to-review": "tags.system_to_review",
  source: "tags.system_source",
  submitted: "tags.system_submitted",
  important: "tags.system_important",
};

/** Trim, lower case, runs of white space, "_" and "-" become one "-", no "-" at either end. */
export function normalizeTagName(name: string): string {
  return name.trim().toLowerCase().replace(/[\s_-]+/g, "-").replace(/^-+|-+$/g, "");
}

/** A system tag by its catalogue label; any other tag by its name. */
export function tagLabel(tag: Pick<Tag, "name" | "normalizedName" | "isSystem">): string {
  const key = tag.isSystem ? SYSTEM_TAG_KEYS[tag.normalizedName || normalizeTagName(tag.name)] : undefined;
  return key ? t(key) : tag.name;
}

export const MAX_TAG_OPTIONS = 6;

/** What the tag field offers for `input`: existing tags the artifact lacks, and whether "Create" is offered. */
export function tagOptions(all: readonly Tag[], assigned: readonly Tag[], input: string): { matches: Tag[]; canCreate: boolean } {
  const wanted = normalizeTagName(input);
  if (!wanted) return { matches: [], canCreate: false };
  const have = new Set(assigned.map((tag) => tag.id));
  const normal = (tag: Tag) => tag.normalizedName || normalizeTagName(tag.name);
  // A system tag also matches by its label ("Draft" for "draft").
  const matchesInput = (tag: Tag) => normal(tag).includes(wanted) || normalizeTagName(tagLabel(tag)).includes(wanted);
  const matches = all.filter((tag) => !have.has(tag.id) && matchesInput(tag)).slice(0, MAX_TAG_OPTIONS);
  const exact = all.some((tag) => normal(tag) === wanted || normalizeTagName(tagLabel(tag)) === wanted);
  return { matches, canCreate: !exact };
}

/** The batch key: sorted "<type>:<id>" joined by ",". */
export function batchKey(items: readonly ArtifactRef[]): string {
  return items.map((i) => `${i.artifactType}:${i.artifactId}`).sort().join(",");
}

// ---- calls ----

const p = apiEndpoints.projects;
const tg = apiEndpoints.tags;
const get = async <T>(path: string, schema: z.ZodType<T>, params?: Record<string, string>): Promise<T> => {
  const { data } = await apiClient.get<Envelope<unknown>>(path, params ? { params } : undefined);
  return schema.parse(data.data);
};
const post = async <T>(path: string, body: unknown, schema: z.ZodType<T>): Promise<T> => {
  const { data } = await apiClient.post<Envelope<unknown>>(path, body);
  return schema.parse(data.data);
};

export const organizeApi = {
  projects: () => get(p.root, z.array(projectSchema)),
  hub: (id: string) => get(p.byId(id), hubSchema),
  createProject: (name: string) => post(p.root, { name }, projectSchema),
  updateProject: async (id: string, body: Partial<Pick<Project, "isFavorite" | "name">>) => void (await apiClient.patch(p.byId(id), body)),
  deleteProject: async (id: string) => void (await apiClient.delete(p.byId(id))),
  addMember: (id: string, ref: ArtifactRef) => post(p.members(id), ref, z.unknown()),
  removeMember: async (id: string, membershipId: string) => void (await apiClient.delete(p.member(id, membershipId))),
  memberships: (ref: ArtifactRef) => get(p.memberships, z.array(membershipSchema), { ...ref }),
  projectsFor: (items: readonly ArtifactRef[]) =>
    post(p.forArtifacts, { items }, z.array(z.object({ artifactId: z.string(), projects: z.array(membershipSchema).catch([]) }))),
  inbox: () => get(p.inbox, z.array(inboxItemSchema)),
  suggestProject: (ref: ArtifactRef) => post(p.suggest, ref, projectSuggestionSchema),
  tags: () => get(tg.root, z.array(tagSchema)),
  createTag: (name: string) => post(tg.root, { name }, tagSchema),
  deleteTag: async (id: string) => void (await apiClient.delete(tg.byId(id))),
  assign: (ref: ArtifactRef, tag: { tagId: string } | { name: string }) => post(tg.assign, { ...ref, ...tag }, z.unknown()),
  unassign: async (assignmentId: string) => void (await apiClient.delete(tg.unassign(assignmentId))),
  tagsFor: (ref: ArtifactRef) => get(tg.forArtifact(ref.artifactType, ref.artifactId), z.array(assignmentSchema)),
  tagsForMany: (items: readonly ArtifactRef[]) =>
    post(tg.forArtifacts, { items }, z.array(z.object({ artifactId: z.string(), tags: z.array(assignmentSchema).catch([]) }))),
  tagArtifacts: (id: string) => get(tg.artifacts(id), z.array(taggedSchema)),
  suggestTags: (ref: ArtifactRef) => post(tg.suggest, ref, z.object({ suggestions: z.array(tagSuggestionSchema).catch([]) })),
};

// ---- hooks ----

/** Whether the module `flag` lets its hooks ask the server. */
export function useOrganizeFlag(flag: "projects" | "tags" | "inbox"): boolean {
  const flags = useModuleFlags();
  const loaded = useModuleFlagsLoaded();
  return loaded && flags[flag] === "on";
}

const keys = {
  projectsBatch: (key: string) => ["projects", "for-artifacts-batch", key] as const,
  tagsBatch: (key: string) => ["tags", "for-artifacts-batch", key] as const,
};

export function useProjects() {
  const on = useOrganizeFlag("projects");
  return useQuery({ queryKey: queryKeys.projects.list, queryFn: organizeApi.projects, enabled: on });
}

export function useProjectHub(id: string) {
  const on = useOrganizeFlag("projects");
  return useQuery({ queryKey: queryKeys.projects.hub(id), queryFn: () => organizeApi.hub(id), enabled: on, retry: false });
}

export function useInbox() {
  const on = useOrganizeFlag("inbox");
  return useQuery({ queryKey: queryKeys.projects.inbox, queryFn: organizeApi.inbox, enabled: on });
}

export function useArtifactProjects(ref: ArtifactRef) {
  const on = useOrganizeFlag("projects");
  return useQuery({ queryKey: queryKeys.projects.forArtifact(ref.artifactType, ref.artifactId), queryFn: () => organizeApi.memberships(ref), enabled: on });
}

export function useProjectsForArtifacts(items: readonly ArtifactRef[]) {
  const on = useOrganizeFlag("projects");
  const key = batchKey(items);
  return useQuery({ queryKey: keys.projectsBatch(key), queryFn: () => organizeApi.projectsFor(items), enabled: on && items.length > 0 });
}

export function useTags() {
  const on = useOrganizeFlag("tags");
  return useQuery({ queryKey: queryKeys.tags.list, queryFn: organizeApi.tags, enabled: on });
}

export function useArtifactTags(ref: ArtifactRef) {
  const on = useOrganizeFlag("tags");
  return useQuery({ queryKey: queryKeys.tags.forArtifact(ref.artifactType, ref.artifactId), queryFn: () => organizeApi.tagsFor(ref), enabled: on });
}

export function useTagsForArtifacts(items: readonly ArtifactRef[]) {
  const on = useOrganizeFlag("tags");
  const key = batchKey(items);
  return useQuery({ queryKey: keys.tagsBatch(key), queryFn: () => organizeApi.tagsForMany(items), enabled: on && items.length > 0 });
}

export function useTagArtifacts(id: string | null) {
  const on = useOrganizeFlag("tags");
  return useQuery({ queryKey: queryKeys.tags.artifacts(id ?? ""), queryFn: () => organizeApi.tagArtifacts(id!), enabled: on && id !== null });
}

/**
 * A change that refetches `family` when it settles. The server's state is what the
 * lists show afterwards; a refusal also says so, rather than leaving a silent undo.
 */
export function useOrganizeChange<A, R>(family: QueryKey, run: (args: A) => Promise<R>) {
  const queryClient = useQueryClient();
  return useMutation({
    mutationFn: run,
    onError: (error) => failureToast(t("tags.change_failed"), error),
    onSettled: () => void queryClient.invalidateQueries({ queryKey: family }),
  });
}
