// The body of a profile save. A picture that is set goes along; a picture the writer
// removed goes as null, so the server forgets it; an untouched absent picture is not
// mentioned. An empty name saves nothing (the form says the field is required).
import type { ProfilePatch } from "../../core/session/updateProfile.ts";

export function profileSaveBody(form: { name: string; avatar: string | null; savedAvatar: string | null }): ProfilePatch | null {
  const name = form.name.trim();
  if (name === "") return null;
  if (form.avatar !== null) return { name, avatarUrl: form.avatar };
  if (form.savedAvatar !== null) return { name, avatarUrl: null };
  return { name };
}
