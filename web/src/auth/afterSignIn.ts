// Where a completed sign-in goes: an explicit destination (a plan, a pack, a page the
// writer asked for) wins; otherwise a pending marketing hand-off becomes the writer's
// document and opens; otherwise the fallback. The app's index ("/") is not a
// destination of its own: it only picks a landing page.
import { applyToolHandoff } from "../onboarding/index.ts";

export async function pathAfterSignIn(destination: string | null, fallback = "/documents"): Promise<string> {
  const explicit = destination && destination !== "/login" ? destination : null;
  if (explicit && explicit !== "/") return explicit;
  return (await applyToolHandoff()) ?? explicit ?? fallback;
}
