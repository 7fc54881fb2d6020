// Changes fields of the signed-in user's profile (PATCH "/v1/users/me"). The answer is
// the whole profile; it replaces the signed-in user and the cached profile only while
// the same user is signed in.
import { apiClient, type Envelope } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import { queryClient } from "../api/queryClient.ts";
import { queryKeys } from "../api/queryKeys.ts";
import { authStore } from "./authStore.ts";
import { parseUserProfile, type UserProfile } from "./userProfile.ts";

export interface ProfilePatch {
  name?: string | null;
  /** A JPEG data URL, or null to make the server forget the picture. */
  avatarUrl?: string | null;
  nativeLanguage?: string | null;
  targetLanguage?: string | null;
  occupation?: string | null;
  translationMemoryConsent?: boolean;
  vocabCaptureConsent?: boolean;
  authorshipProtectionEnabled?: boolean;
}

export async function updateProfile(patch: ProfilePatch): Promise<UserProfile> {
  const userId = authStore.getState().user?.id ?? null;
  const { data } = await apiClient.patch<Envelope<unknown>>(apiEndpoints.users.me, patch);
  const profile = parseUserProfile(data.data);
  if (userId !== null && authStore.getState().user?.id === userId) {
    authStore.getState().setUser(profile);
    queryClient.setQueryData(queryKeys.user.profile, profile);
  }
  return profile;
}
