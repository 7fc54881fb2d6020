// Release notes shipped with the build as Markdown files with a front-matter block:
// parsing, the brand filter, the order (newest date, then the higher version), the
// unread count against the last-seen date, and the body as allow-listed HTML.
import DOMPurify from "dompurify";
import { marked } from "marked";
import { isFollowableUrl } from "../../core/links/followableUrl.ts";

export type ReleaseBadge = "new" | "improved" | "fix";

export interface ReleaseNote {
  version: string;
  /** "YYYY-MM-DD". */
  date: string;
  title: string;
  summary: string;
  badge: ReleaseBadge | null;
  products: string[];
  body: { features: string[]; improvements: string[]; fixes: string[]; rawMd: string };
}

export const LAST_SEEN_KEY = "kestro_changelog_last_seen";

function frontMatter(text: string): { fields: Record<string, string | string[]>; body: string } | null {
  const lines = text.replace(/^\uFEFF/, "").split(/\r?\n/);
  if (lines[0]?.trim() !== "---") return null;
  const end = lines.findIndex((line, i) => i > 0 && line.trim() === "---");
  if (end < 0) return null;
  const fields: Record<string, string | string[]> = {};
  let listKey: string | null = null;
  for (const line of lines.slice(1, end)) {
    const item = /^\s+-\s+(.*)$/.exec(line);
    if (item && listKey) {
      const list = fields[listKey];
      fields[listKey] = [...(Array.isArray(list) ? list : []), unquote(item[1]!)];
      continue;
    }
    const pair = /^([A-Za-z_][\w-]*):\s*(.*)$/.exec(line);
    if (!pair) continue;
    const [, key, value] = pair as unknown as [string, string, string];
    if (value.trim() === "") {
      listKey = key;
      fields[key] = [];
    } else {
      listKey = null;
      const v = value.trim();
      fields[key] = v.startsWith("[") && v.endsWith("]") ? v.slice(1, -1).split(",").map(unquote).filter(Boolean) : unquote(v);
    }
  }
  return { fields, body: lines.slice(end + 1).join("\n") };
}

function unquote(value: string): string {
  const v = value.trim();
  return (v.startsWith('"') && v.endsWith('"')) || (v.startsWith("'") && v.endsWith("'")) ? v.slice(1, -1) : v;
}

function sectionOf(heading: string): "features" | "improvements" | "fixes" | null {
  const h = heading.toLowerCase();
  if (h.includes("✨") || h.includes("new features") || h.includes("новые возможности")) return "features";
  if (h.includes("🛠") || h.includes("improvements") || h.includes("улучшения")) return "improvements";
  if (h.includes("🐛") || h.includes("fixes") || h.includes("исправления")) return "fixes";
  return null;
}

/** One file as an entry; null for templates and files without the required fields. */
export function parseReleaseNote(fileName: string, text: string): ReleaseNote | null {
  if (fileName.includes("_TEMPLATE")) return null;
  const parsed = frontMatter(text);
  if (!parsed) return null;
  const f = parsed.fields;
  const str = (key: string) => (typeof f[key] === "string" ? (f[key] as string) : "");
  const version = str("version");
  const date = str("date");
  if (!version || !/^\d{4}-\d{2}-\d{2}$/.test(date)) return null;
  const productsField = f.products;
  const products = Array.isArray(productsField)
    ? productsField
    : typeof productsField === "string"
      ? productsField.split(",").map((p) => p.trim()).filter(Boolean)
      : [];
  const badge = str("badge");
  const body = { features: [] as string[], improvements: [] as string[], fixes: [] as string[], rawMd: parsed.body.trim() };
  let section: "features" | "improvements" | "fixes" | null = null;
  for (const line of parsed.body.split(/\r?\n/)) {
    if (line.startsWith("## ")) {
      section = sectionOf(line.slice(3));
      continue;
    }
    const item = /^[-*] (.*)$/.exec(line);
    if (item && section) body[section].push(item[1]!.trim());
  }
  return {
    version,
    date,
    title: str("title"),
    summary: str("summary"),
    badge: badge === "new" || badge === "improved" || badge === "fix" ? badge : null,
    products,
    body,
  };
}

function compareVersions(a: string, b: string): number {
  const pa = a.split(/[.-]/).map((p) => Number.parseInt(p, 10) || 0);
  const pb = b.split(/[.-]/).map((p) => Number.parseInt(p, 10) || 0);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = (pa[i] ?? 0) - (pb[i] ?? 0);
    if (d !== 0) return d;
  }
  return 0;
}

/** The entries of `brand` (entries without products belong to the default brand), newest first. */
export function releaseNotesFor(files: Record<string, string>, brand: string, defaultBrand: string): ReleaseNote[] {
  return Object.entries(files)
    .map(([name, text]) => parseReleaseNote(name, text))
    .filter((n): n is ReleaseNote => n !== null)
    .filter((n) => (n.products.length === 0 ? brand === defaultBrand : n.products.includes(brand)))
    .sort((a, b) => (a.date === b.date ? compareVersions(b.version, a.version) : a.date < b.date ? 1 : -1));
}

export function unreadReleaseNotes(notes: readonly ReleaseNote[], lastSeen: string | null): number {
  if (notes.length === 0) return 0;
  if (!lastSeen) return 1;
  return notes.filter((n) => n.date > lastSeen).length;
}

/**
 * A "YYYY-MM-DD" date as a calendar day in the interface language. Formatted in UTC:
 * read as local midnight-UTC it would show the day before west of Greenwich.
 */
export function releaseDate(date: string, locale: string): string {
  const [y, m, d] = date.split("-").map(Number) as [number, number, number];
  return new Intl.DateTimeFormat(locale, { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" }).format(new Date(Date.UTC(y, m - 1, d)));
}

const NOTE_TAGS = ["p", "h1", "h2", "h3", "h4", "strong", "em", "ul", "ol", "li", "code", "pre", "blockquote", "br", "a", "hr"];

const noRawHtml = new marked.Renderer();
noRawHtml.html = ({ text }) => escapeHtml(text);

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

/**
 * The body as HTML by an allow-list: text tags and links only, links to http, https
 * and mailto, opening in a new window without an opener; raw HTML shows as text.
 */
export function releaseNoteHtml(markdown: string): string {
  const html = marked.parse(markdown, { async: false, gfm: true, renderer: noRawHtml }) as string;
  const purify = DOMPurify(window);
  purify.addHook("afterSanitizeAttributes", (node) => {
    if (node.tagName !== "A") return;
    const href = node.getAttribute("href");
    if (!href || !isFollowableUrl(href)) {
      node.removeAttribute("href");
      return;
    }
    node.setAttribute("target", "_blank");
    node.setAttribute("rel", "noopener noreferrer");
  });
  return purify.sanitize(html, { ALLOWED_TAGS: NOTE_TAGS, ALLOWED_ATTR: ["href", "target", "rel"], KEEP_CONTENT: true });
}
