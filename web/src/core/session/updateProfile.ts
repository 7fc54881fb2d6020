// Changes fields of the signed-in user's profile (PATCH "/v1/users/me"). The answer is
// the whole profile; it replaces the stored one only while the same user is signed in.
import { apiClient, type Envelope } from "../api/apiClient.ts";
import { apiEndpoints } from "../api/apiEndpoints.ts";
import { authStore } from "./authStore.ts";
import { parseUserProfile, type UserProfile } from "./userProfile.ts";

export type ProfilePatch = Partial<
  Pick<UserProfile, "name" | "nativeLanguage" | "targetLanguage" | "occupation" | "authorshipProtectionEnabled">
>;

export async function updateProfile(patch: ProfilePatch): Promise<UserProfile> {
  const userId = authStore.getState().user?.id ?? null;
  const { data } = await apiClient.patch<Envelope<unknown>>(apiEndpoints.users.me, patch);
  const profile = parseUserProfile(data.data);
  if (userId !== null && authStore.getState().user?.id === userId) authStore.getState().setUser(profile);
  return profile;
}
