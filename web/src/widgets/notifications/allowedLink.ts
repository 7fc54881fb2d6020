// Which notification links the app follows: an in-app path by the shared safe-path
// rule (so "/\evil.example" and "//evil.example" are refused), or an https address on
// the product's domain, one of its subdomains, or one of the brands' app hosts. Hosts
// compare on a label boundary: "kestro.ai.evil.example" and "evilkestro.ai" are not ours.
import { appHosts } from "../../core/brand/brands.ts";
import { safeRedirectPath } from "../../core/links/safePath.ts";

export const PRODUCT_DOMAIN = "kestro.ai";

export type AllowedLink = { kind: "path"; path: string } | { kind: "url"; url: string };

export function allowedNotificationLink(
  value: unknown,
  hosts: readonly string[] = appHosts,
  domain: string = PRODUCT_DOMAIN,
): AllowedLink | null {
  if (typeof value !== "string" || value.trim() === "") return null;
  const path = safeRedirectPath(value);
  if (path !== null) return { kind: "path", path };
  let url: URL;
  try {
    url = new URL(value.trim());
  } catch {
    return null;
  }
  if (url.protocol !== "https:" || url.username !== "" || url.password !== "") return null;
  const host = url.hostname.toLowerCase();
  const ours = host === domain || host.endsWith(`.${domain}`) || hosts.includes(host);
  return ours ? { kind: "url", url: url.href } : null;
}

/** Opens an allowed link in this window: an in-app path through the router, an address by the browser. */
export function followAllowedLink(link: AllowedLink, navigate: (path: string) => void): void {
  if (link.kind === "path") navigate(link.path);
  else window.location.assign(link.url);
}
