// The editor's content behaviour beyond the schema: rendering, footnotes,
// cross-references, images, tables, the paged view, the slash menu and the clipboard.
import type { AnyExtension } from "@tiptap/core";
import { LazyAcademicRendering } from "./rendering/lazyAcademicRendering.ts";
import { FootnoteRules } from "./footnotes/footnoteRules.ts";
import { XrefTargets } from "./xref/xrefTargets.ts";
import { PageLayout } from "./paged/pageLayout.ts";
import { TableRowResize } from "./tables/tableRowResize.ts";
import { SlashMenu } from "./slash/slashMenu.ts";
import { CiteSlash } from "./slash/citeSlash.ts";
import { DocumentImageCommands, DocumentImageDropHandler, DocumentImagePasteHandler, type ImageInsertionOptions } from "./images/documentImageInsertion.ts";
import { DocumentImageView } from "./images/documentImageView.ts";
import { ClipboardAids } from "./paste/clipboardAids.ts";

export function contentExtensions(images: ImageInsertionOptions): AnyExtension[] {
  return [
    LazyAcademicRendering,
    TableRowResize,
    FootnoteRules,
    XrefTargets,
    PageLayout,
    SlashMenu,
    CiteSlash,
    DocumentImageCommands,
    DocumentImageView,
    DocumentImagePasteHandler.configure(images),
    DocumentImageDropHandler.configure(images),
    ClipboardAids,
  ];
}
