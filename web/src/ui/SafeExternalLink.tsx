import type { AnchorHTMLAttributes } from "react";

/** A trimmed http(s) address, or null for anything else (javascript:, data:, relative, broken). */
export function safeExternalUrl(href: unknown): string | null {
  if (typeof href !== "string") return null;
  const trimmed = href.trim();
  try {
    const url = new URL(trimmed);
    return url.protocol === "http:" || url.protocol === "https:" ? trimmed : null;
  } catch {
    return null;
  }
}

/** A link that opens outside; an unsafe address renders its text without a link. */
export function SafeExternalLink({ href, children, ...rest }: AnchorHTMLAttributes<HTMLAnchorElement>) {
  const safe = safeExternalUrl(href);
  if (!safe) return <span>{children}</span>;
  return (
    <a href={safe} target="_blank" rel="noopener noreferrer" {...rest}>
      {children}
    </a>
  );
}
