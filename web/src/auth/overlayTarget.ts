// Where "/overlay-auth" may send a freshly minted sign-in code: only back to one of
// our own apps. The check is on the parsed address, so look-alikes such as
// "kestro://auth@elsewhere" or "kestro://other-host" are refused too.
export const OVERLAY_REDIRECT_DEFAULT = "kestrooverlay://auth";
const KNOWN_TARGETS = ["kestrooverlay://auth", "kestro://auth"];

export function acceptedRedirect(raw: string | null): string | null {
  const value = raw ?? OVERLAY_REDIRECT_DEFAULT;
  if (!value.startsWith("kestrooverlay://") && !value.startsWith("kestro://")) return null;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (url.username || url.password || url.port || url.hash) return null;
  const base = `${url.protocol}//${url.host}${url.pathname === "/" ? "" : url.pathname}`;
  return KNOWN_TARGETS.includes(base) ? value : null;
}

export function overlayTarget(redirect: string, code: string, state: string | null): string {
  const params = new URLSearchParams({ code });
  if (state) params.set("state", state);
  return redirect + (redirect.includes("?") ? "&" : "?") + params.toString();
}
