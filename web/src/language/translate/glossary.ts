// The writer's glossary: preferred translations of terms, kept on the server. A change
// refreshes the list and forgets cached translations, which the glossary shapes.
import { z } from "zod";
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { ApiError } from "../../core/api/apiError.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useToolState } from "../../core/flags/hooks.ts";
import { authStore } from "../../core/session/authStore.ts";
import { translateAnswerSchema } from "./translateClient.ts";

const entrySchema = z.object({
  id: z.string(),
  sourceText: z.string(),
  sourceLang: z.string(),
  preferredTranslation: z.string(),
  targetLang: z.string(),
  variants: translateAnswerSchema.shape.variants.optional(),
});
export type GlossaryEntry = z.infer<typeof entrySchema>;

export interface GlossaryDraft {
  sourceText: string;
  sourceLang: string;
  preferredTranslation: string;
  targetLang: string;
  context: string | null;
  variants?: GlossaryEntry["variants"];
}

export const glossaryKey = (userId: string | null) => [...queryKeys.translation.glossary, userId] as const;

export async function fetchGlossary(): Promise<GlossaryEntry[]> {
  const { data } = await apiClient.get<Envelope<unknown>>(apiEndpoints.translate.glossary);
  return z.object({ entries: z.array(entrySchema) }).parse(data.data).entries;
}

export async function saveGlossaryEntry(draft: GlossaryDraft): Promise<void> {
  await apiClient.post(apiEndpoints.translate.glossary, draft);
}

export async function deleteGlossaryEntry(id: string): Promise<void> {
  // "." and ".." stay path segments however they are escaped: such an id cannot be addressed.
  if (id === "" || id === "." || id === "..") throw new ApiError(`Glossary id "${id}" cannot be deleted by path`, 400);
  await apiClient.delete(apiEndpoints.translate.glossaryItem(id));
}

export function useGlossary() {
  const userId = authStore((s) => s.user?.id ?? null);
  const enabled = useToolState("translate") === "on" && userId !== null;
  return useQuery({ queryKey: glossaryKey(userId), queryFn: fetchGlossary, staleTime: 30_000, enabled });
}

export function useGlossaryChange() {
  const queryClient = useQueryClient();
  const refresh = () => {
    void queryClient.invalidateQueries({ queryKey: queryKeys.translation.glossary });
    void queryClient.invalidateQueries({ queryKey: ["translation", "cache"] });
    void queryClient.invalidateQueries({ queryKey: queryKeys.translation.results });
  };
  const save = useMutation({ mutationFn: saveGlossaryEntry, onSuccess: refresh });
  const remove = useMutation({ mutationFn: deleteGlossaryEntry, onSuccess: refresh });
  return { save, remove };
}
