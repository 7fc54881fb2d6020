// The writer's own skills: created, edited and removed in settings, listed in the "/"
// menu next to the built-in ones. A command is typed right after "/", so it may hold
// only lower-case letters, digits and "-", and never shadows a built-in command.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { authStore } from "../../core/session/authStore.ts";
import type { RunMode } from "../runClient.ts";
import { builtinSkills, type SkillDefinition, type SkillParam } from "./skills.ts";

export const CUSTOM_SLUG_PATTERN = /^[a-z0-9-]+$/;

export type SlugProblem = "empty" | "characters" | "builtin" | "taken";

/** Why a new command cannot be used, or null. */
export function customSlugProblem(slug: string, existing: readonly string[] = []): SlugProblem | null {
  if (slug === "") return "empty";
  if (!CUSTOM_SLUG_PATTERN.test(slug)) return "characters";
  if (builtinSkills().some((s) => s.slug === slug)) return "builtin";
  if (existing.includes(slug)) return "taken";
  return null;
}

export interface SkillDraft {
  slug: string;
  label: string;
  description: string;
  mode: RunMode;
  instruction: string;
  params: SkillParam[];
}

export const emptyDraft = (): SkillDraft => ({ slug: "", label: "", description: "", mode: "ask", instruction: "", params: [] });

export function draftOf(skill: SkillDefinition): SkillDraft {
  return { slug: skill.slug, label: skill.label, description: skill.description, mode: skill.mode, instruction: skill.instruction, params: skill.params ?? [] };
}

/** Whether the form can be saved: a name, an instruction, keys on every parameter and choices on every select. */
export function draftComplete(draft: SkillDraft): boolean {
  if (!draft.label.trim() || !draft.instruction.trim()) return false;
  const keys = draft.params.map((p) => p.key.trim());
  if (keys.some((k) => !/^[A-Za-z][A-Za-z0-9_]*$/.test(k)) || new Set(keys).size !== keys.length) return false;
  return draft.params.every((p) => p.type === "text" || (p.options ?? []).some((o) => o.value.trim() !== ""));
}

/** The wire form of a draft: trimmed, empty choices dropped, a default only on text parameters. */
export function draftBody(draft: SkillDraft, creating: boolean): Record<string, unknown> {
  return {
    ...(creating ? { slug: draft.slug.trim() } : {}),
    label: draft.label.trim(),
    description: draft.description.trim(),
    mode: draft.mode,
    instruction: draft.instruction.trim(),
    params: draft.params.map((p) => ({
      key: p.key.trim(),
      label: p.label.trim() || p.key.trim(),
      type: p.type,
      required: p.required,
      ...(p.type === "select"
        ? { options: (p.options ?? []).filter((o) => o.value.trim() !== "").map((o) => ({ label: o.label.trim() || o.value.trim(), value: o.value.trim() })) }
        : p.default?.trim()
          ? { default: p.default.trim() }
          : {}),
    })),
  };
}

const unwrap = <T,>(body: unknown): T => ((body as { data?: T } | null)?.data ?? body) as T;

export function useCustomSkills() {
  const queryClient = useQueryClient();
  const userId = authStore((s) => s.user?.id ?? null);
  const list = useQuery({
    queryKey: ["cowriter", "skills", "custom", userId],
    queryFn: async () => {
      const items = unwrap<unknown>((await apiClient.get(apiEndpoints.cowriter.customSkills)).data);
      return Array.isArray(items) ? (items as SkillDefinition[]) : [];
    },
    enabled: userId !== null,
    retry: false,
  });
  // Every change refreshes both lists: the settings list and the "/" menu.
  const refresh = () => queryClient.invalidateQueries({ queryKey: ["cowriter", "skills"] });
  const save = useMutation({
    mutationFn: async ({ id, draft }: { id: string | null; draft: SkillDraft }) =>
      id ? apiClient.patch(apiEndpoints.cowriter.skill(id), draftBody(draft, false)) : apiClient.post(apiEndpoints.cowriter.skills, draftBody(draft, true)),
    onSettled: refresh,
  });
  const remove = useMutation({
    mutationFn: (id: string) => apiClient.delete(apiEndpoints.cowriter.skill(id)),
    onSettled: refresh,
  });
  return { list, save, remove };
}
