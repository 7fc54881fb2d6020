// Mounted with the signed-in layout: asks whether the set-up offer stands and loads
// its dialog only when it does.
import { Suspense, lazy, useState } from "react";
import { useQuery } from "@tanstack/react-query";
import { useStore } from "zustand";
import { queryKeys } from "../core/api/queryKeys.ts";
import { authStore } from "../core/session/authStore.ts";
import { fetchSetupView, type SetupView } from "./setupApi.ts";

const SetupModal = lazy(() => import("./SetupModal.tsx"));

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
  // Once offered, the dialog stays until the page reloads: after sending, it shows what changed.
  const [offered, setOffered] = useState<SetupView | null>(null);
  const data = view.data;
  if (!offered && data?.offerAvailable && !data.submittedAt) setOffered(data);
  if (!offered) return null;
  return (
    <Suspense fallback={null}>
      <SetupModal view={offered} />
    </Suspense>
  );
}
