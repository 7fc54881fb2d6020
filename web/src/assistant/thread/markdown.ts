// The assistant's answers as HTML: GitHub-flavoured Markdown (tables, task lists,
// strikethrough, autolinks) with nothing the answer could use against the writer.
// Raw HTML is shown as text, links open outside only for http, https and mailto, and
// images are never fetched: an http(s) image becomes a link labelled with its alt
// text, any other image leaves only its alt text. The result is sanitised again.
import DOMPurify from "dompurify";
import { Marked, type Tokens } from "marked";
import { followableUrl } from "../../core/links/followableUrl.ts";

const ALLOWED_TAGS = [
  "p", "br", "strong", "em", "del", "code", "pre", "blockquote", "ul", "ol", "li", "input",
  "h1", "h2", "h3", "h4", "h5", "h6", "hr", "a", "table", "thead", "tbody", "tr", "th", "td", "span",
];
const ALLOWED_ATTR = ["href", "target", "rel", "type", "checked", "disabled", "align", "start"];

const escape = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

// The label of image links without alt text, in the interface language of the call.
let imageLabel = "Image";

const marked = new Marked({
  gfm: true,
  breaks: true,
  renderer: {
    html: (token: Tokens.HTML | Tokens.Tag) => escape(token.text),
    link(token: Tokens.Link) {
      const inner = this.parser.parseInline(token.tokens);
      const href = followableUrl(token.href);
      if (!href) return inner;
      return `<a href="${escape(href)}" target="_blank" rel="noopener noreferrer">${inner}</a>`;
    },
    image(token: Tokens.Image) {
      const alt = token.text.trim();
      const href = followableUrl(token.href);
      if (href && /^https?:/i.test(href)) {
        return `<a href="${escape(href)}" target="_blank" rel="noopener noreferrer">${escape(alt || imageLabel)}</a>`;
      }
      return escape(alt);
    },
  },
});

/** Sanitised HTML of an answer; `imageText` labels image links without alt text. */
export function answerHtml(markdown: string, imageText = "Image"): string {
  imageLabel = imageText;
  const html = marked.parse(markdown, { async: false }) as string;
  return DOMPurify.sanitize(html, { ALLOWED_TAGS, ALLOWED_ATTR, ALLOW_DATA_ATTR: false });
}
