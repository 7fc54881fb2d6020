// Mounted with the signed-in layout: asks whether the set-up offer stands and loads
// its dialog only when it does.
import { Suspense, lazy } from "react";
import { useQuery } from "@tanstack/react-query";
import { useStore } from "zustand";
import { queryKeys } from "../core/api/queryKeys.ts";
import { authStore } from "../core/session/authStore.ts";
import { fetchSetupView } from "./setupApi.ts";

const SetupModal = lazy(() => import("./SetupModal.tsx"));

// Once offered, the dialog stays until the page reloads (after sending it shows what
// changed), even when the layout mounts it again meanwhile.
let offeredTo: string | null = null;

export function SetupOfferMount() {
  const userId = useStore(authStore, (s) => s.user?.id ?? null);
  const view = useQuery({
    queryKey: queryKeys.setup.view,
    queryFn: ({ signal }) => fetchSetupView(signal),
    enabled: userId !== null,
    staleTime: Infinity,
    retry: false,
    refetchOnWindowFocus: false,
  });
  const data = view.data;
  if (userId !== null && data?.offerAvailable && !data.submittedAt) offeredTo = userId;
  if (!data || userId === null || offeredTo !== userId) return null;
  return (
    <Suspense fallback={null}>
      <SetupModal view={data} />
    </Suspense>
  );
}
