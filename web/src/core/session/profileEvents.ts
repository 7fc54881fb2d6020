// "Profile loaded": a signed-in user's profile has arrived (or another account's has).
// Features that follow the profile (the translation target, for one) listen here
// instead of being written by the session code; a listener that starts late hears the
// profile already loaded at once.
import { authStore } from "./authStore.ts";
import type { UserProfile } from "./userProfile.ts";

export function onProfileLoaded(listener: (profile: UserProfile) => void): () => void {
  const current = authStore.getState().user;
  if (current) listener(current);
  return authStore.subscribe((state, previous) => {
    if (state.user && state.user.id !== previous.user?.id) listener(state.user);
  });
}
