import type { AnchorHTMLAttributes } from "react";
import { followableUrl } from "../core/links/followableUrl.ts";

/** A link that opens outside; an unsafe address renders its text without a link. */
export function SafeExternalLink({ href, children, ...rest }: AnchorHTMLAttributes<HTMLAnchorElement>) {
  const safe = followableUrl(href);
  if (!safe) return <span>{children}</span>;
  return (
    <a href={safe} target="_blank" rel="noopener noreferrer" {...rest}>
      {children}
    </a>
  );
}
