// The writer's persona: who they write as, which tailors the assistant page's starting
// points. Resolved from the onboarding record, limited to the personas switched on.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { authStore } from "../../core/session/authStore.ts";
import { fetchOnboardingRecord, type OnboardingRecord } from "../../onboarding/index.ts";

export const PERSONA_IDS = ["student", "academic", "professional", "creator", "teacher", "founder", "personal"] as const;
export type PersonaId = (typeof PERSONA_IDS)[number];
export const DEFAULT_PERSONA: PersonaId = "student";
export const SELECTED_PERSONA_KEY = "kestro.cowriter.selected_persona";

export const PERSONA_EMOJI: Record<PersonaId, string> = {
  student: "🎓",
  academic: "🔬",
  founder: "🚀",
  professional: "💼",
  creator: "✍️",
  teacher: "📚",
  personal: "📝",
};

const isPersona = (v: unknown): v is PersonaId => typeof v === "string" && (PERSONA_IDS as readonly string[]).includes(v);
const GOALS: Record<string, PersonaId> = { academic: "academic", professional: "professional", content: "creator", personal: "personal" };

export interface ResolvedPersona {
  persona: PersonaId;
  source: "stored" | "occupation" | "goal" | "default";
}

/** Stored, else by occupation, else by goal, else the default; never a persona that is switched off. */
export function resolvePersona(record: Pick<OnboardingRecord, "persona" | "capturedData"> | null, enabled: readonly string[] = PERSONA_IDS): ResolvedPersona {
  const allowed = PERSONA_IDS.filter((p) => enabled.includes(p));
  const occupation = record?.capturedData?.occupation;
  const goal = record?.capturedData?.goalType;
  let resolved: ResolvedPersona;
  if (isPersona(record?.persona)) resolved = { persona: record.persona, source: "stored" };
  else if (isPersona(occupation) && occupation !== "personal") resolved = { persona: occupation, source: "occupation" };
  else if (typeof goal === "string" && GOALS[goal]) resolved = { persona: GOALS[goal]!, source: "goal" };
  else resolved = { persona: DEFAULT_PERSONA, source: "default" };
  if (allowed.length > 0 && !allowed.includes(resolved.persona)) resolved = { ...resolved, persona: allowed[0]! };
  return resolved;
}

export function usePersona(enabled: readonly string[]) {
  const queryClient = useQueryClient();
  const userId = authStore((s) => s.user?.id ?? null);
  const key = ["onboarding", "record", userId];
  const record = useQuery({ queryKey: key, queryFn: () => fetchOnboardingRecord(), enabled: userId !== null, staleTime: 5 * 60_000, retry: false });
  const save = useMutation({
    mutationFn: (persona: PersonaId | null) => apiClient.put(apiEndpoints.onboarding.persona, { persona }),
    onMutate: async (persona) => {
      const before = queryClient.getQueryData<OnboardingRecord>(key);
      if (before) queryClient.setQueryData(key, { ...before, persona });
      return { before };
    },
    onError: (_err, _persona, context) => context?.before && queryClient.setQueryData(key, context.before),
    onSettled: () => queryClient.invalidateQueries({ queryKey: key }),
  });
  return { record, resolved: resolvePersona(record.data ?? null, enabled), save };
}
