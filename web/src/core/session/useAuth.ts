// The auth store for components, with the user's own sign-out folded into `logout`.
import { useStore } from "zustand";
import { authStore, type AuthState } from "./authStore.ts";
import { signOut } from "./sessionCalls.ts";

export function useAuth(): AuthState {
  const state = useStore(authStore);
  return {
    ...state,
    logout: () => {
      void signOut().finally(() => {
        // The identity client's "SIGNED_OUT" event may have done it already.
        const { accessToken, user } = authStore.getState();
        if (accessToken || user) authStore.getState().logout();
      });
    },
  };
}
