// The word packs on offer, shared by the quota wall, the banners and the meters.
import { useQuery } from "@tanstack/react-query";
import { queryKeys } from "../core/api/queryKeys.ts";
import { authStore } from "../core/session/authStore.ts";
import { fetchWordPackOffer, type WordPackOffer } from "./billingApi.ts";
import { useBillingSwitches } from "./switches.ts";

export interface WordPackOfferView {
  offer: WordPackOffer | undefined;
  loaded: boolean;
  /** Packs can be bought here: the list is enabled and checkout is open. */
  open: boolean;
}

export function useWordPackOffer(): WordPackOfferView {
  const signedIn = authStore((s) => s.isAuthenticated);
  const { checkoutEnabled } = useBillingSwitches();
  const query = useQuery({
    queryKey: queryKeys.billing.wordPacks,
    queryFn: fetchWordPackOffer,
    staleTime: 60_000,
    retry: false,
    enabled: signedIn,
  });
  return {
    offer: query.data,
    loaded: query.isSuccess || query.isError,
    open: query.data?.enabled === true && checkoutEnabled,
  };
}
