// The document schema: every node, mark and global attribute of a stored document,
// and the one parse/serialise pair that reads and writes its HTML. Usable without
// an editor view (tests, the Markdown projection) wherever a DOM exists.
import { getHTMLFromFragment, getSchema, elementFromString, Node, type AnyExtension } from "@tiptap/core";
import { DOMParser as PMDOMParser, type Node as PMNode, type ParseOptions, type Schema } from "@tiptap/pm/model";
import StarterKit from "@tiptap/starter-kit";
import Highlight from "@tiptap/extension-highlight";
import Subscript from "@tiptap/extension-subscript";
import Superscript from "@tiptap/extension-superscript";
import { TableRow, TableHeader, TableCell } from "@tiptap/extension-table";
import { KestroTable } from "./table.ts";
import { DocumentImage } from "./nodes/documentImage.ts";
import { Citation } from "./nodes/citation.ts";
import { Bibliography } from "./nodes/bibliography.ts";
import { CitationCommands } from "../citations/citationCommands.ts";
import { Crossref } from "./nodes/crossref.ts";
import { Footnotes, Footnote, FootnoteReference } from "./nodes/footnotes.ts";
import { Comment } from "./marks/comment.ts";
import { TrackedInsertion, TrackedDeletion } from "./marks/trackChanges.ts";
import { Paraphrase } from "./marks/paraphrase.ts";
import { TemplatePlaceholder } from "./marks/templatePlaceholder.ts";
import { KestroTextAlign, XrefId, RowHeight } from "./globalAttributes.ts";
import { Indent } from "./indent.ts";
import { AutoH1 } from "./autoH1.ts";
import { highlightLayerExtensions } from "./highlights/layers.ts";
import { isFollowableUrl } from "../../core/links/followableUrl.ts";

/** The document node: blocks, optionally ending in one footnote list. */
export const KestroDocument = Node.create({
  name: "doc",
  topNode: true,
  content: "block+ (block | footnotes)?",
});

/** Whitespace in stored text is kept as written, so a load gives back the same bytes. */
export const PARSE_OPTIONS: ParseOptions = { preserveWhitespace: true };

export interface EditorExtensionOptions {
  /** Extensions of other parts of the editor, added after the schema's own. */
  extra?: AnyExtension[];
}

/**
 * Every extension that defines the stored document, plus the editing behaviour
 * that belongs with it (undo, indent keys, the title rule, highlight layers).
 */
export function createEditorExtensions(options: EditorExtensionOptions = {}): AnyExtension[] {
  return [
    StarterKit.configure({
      document: false,
      // A trailing paragraph would change every loaded document that ends in a
      // table or image, making it dirty without an edit.
      trailingNode: false,
      link: {
        openOnClick: false,
        autolink: true,
        defaultProtocol: "https",
        HTMLAttributes: { rel: "noopener noreferrer nofollow", target: "_blank" },
        isAllowedUri: (url) => isFollowableUrl(url),
      },
    }),
    KestroDocument,
    KestroTable,
    TableRow,
    TableHeader,
    TableCell,
    Footnotes,
    Footnote,
    FootnoteReference,
    Crossref,
    TrackedInsertion,
    TrackedDeletion,
    Comment,
    Highlight.configure({ multicolor: false }),
    // Ctrl+, (Command+, on a Mac) belongs to Settings everywhere in the app, the prose
    // included, so subscript (H₂O, CO₂) moves to Ctrl+Shift+, beside it.
    Subscript.extend({
      addKeyboardShortcuts() {
        return { "Mod-Shift-,": () => this.editor.commands.toggleSubscript() };
      },
    }),
    Superscript,
    Indent,
    XrefId,
    RowHeight,
    // Last of the global attributes: browsers write the style attribute after the
    // others, and jsdom in the order given; style last keeps both byte-identical.
    KestroTextAlign,
    AutoH1,
    ...highlightLayerExtensions,
    Paraphrase,
    TemplatePlaceholder,
    Citation,
    Bibliography,
    CitationCommands,
    DocumentImage,
    ...(options.extra ?? []),
  ];
}

let sharedSchema: Schema | null = null;

/** The document schema, built once. */
export function createSchema(): Schema {
  sharedSchema ??= getSchema(createEditorExtensions());
  return sharedSchema;
}

export function parseDocumentHtml(html: string, schema: Schema = createSchema()): PMNode {
  return PMDOMParser.fromSchema(schema).parse(elementFromString(html), PARSE_OPTIONS);
}

export function serializeDocumentHtml(doc: PMNode, schema: Schema = doc.type.schema): string {
  return getHTMLFromFragment(doc.content, schema);
}

export { safeMergeAttributes } from "./safeMergeAttributes.ts";
export { HIGHLIGHT_LAYER_NAMES, type HighlightLayerName } from "./highlights/layers.ts";
