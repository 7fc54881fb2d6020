// A formatted reference as the server sends it (imported .bib and .ris data included):
// only its small inline markup becomes elements, addresses and DOIs become links when
// they are http(s), and nothing is ever set as HTML.
import type { ReactNode } from "react";
import { parseReferenceMarkup } from "../../editor/schema/nodes/referenceMarkup.ts";
import { SafeExternalLink } from "../../ui/SafeExternalLink.tsx";

type Piece = ReturnType<typeof parseReferenceMarkup>[number];

const LINKABLE = /(https?:\/\/[^\s<>"]+[^\s<>".,;:)\]]|\b10\.\d{4,}\/[^\s<>"]+[^\s<>".,;:)\]])/g;

function linkify(text: string, key: string): ReactNode[] {
  const out: ReactNode[] = [];
  let last = 0;
  for (const m of text.matchAll(LINKABLE)) {
    const at = m.index ?? 0;
    if (at > last) out.push(text.slice(last, at));
    const found = m[0];
    // A DOI inside an address was linked with the address.
    const href = found.startsWith("10.") ? `https://doi.org/${found}` : found;
    out.push(
      <SafeExternalLink key={`${key}-${at}`} href={href}>
        {found}
      </SafeExternalLink>,
    );
    last = at + found.length;
  }
  if (last < text.length) out.push(text.slice(last));
  return out;
}

function render(piece: Piece, key: string): ReactNode {
  if (typeof piece === "string") return linkify(piece, key);
  const children = piece.children.map((c, i) => render(c, `${key}.${i}`));
  switch (piece.tag) {
    case "i":
      return <i key={key}>{children}</i>;
    case "b":
      return <b key={key}>{children}</b>;
    case "sup":
      return <sup key={key}>{children}</sup>;
    case "sub":
      return <sub key={key}>{children}</sub>;
    default:
      return (
        <span key={key} style={{ fontVariant: "small-caps" }}>
          {children}
        </span>
      );
  }
}

export function ReferenceText({ reference }: { reference: string }) {
  return <>{parseReferenceMarkup(reference).map((p, i) => render(p, String(i)))}</>;
}

export { referenceText as plainReference, numberedByStyle } from "../../editor/schema/nodes/referenceMarkup.ts";
