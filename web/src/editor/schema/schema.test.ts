import { describe, expect, it, vi } from "vitest";
import { Editor } from "@tiptap/core";
import { createEditorExtensions, createSchema, parseDocumentHtml, serializeDocumentHtml, PARSE_OPTIONS } from "./index.ts";
import { storedDocuments } from "./fixtures/storedDocuments.ts";
import { safeMergeAttributes } from "./safeMergeAttributes.ts";
import { decorationsOf, selectHighlightItems } from "./highlights/highlightLayer.ts";
import { gutterMarks } from "./highlights/layers.ts";
import { bibliographyPlainText } from "./nodes/bibliography.ts";
import { PROGRAMMATIC_LOAD } from "../core/transactionMeta.ts";

const roundTrip = (html: string) => serializeDocumentHtml(parseDocumentHtml(html));

function firstNode(html: string, type: string) {
  let found: import("@tiptap/pm/model").Node | null = null;
  parseDocumentHtml(html).descendants((n) => {
    if (!found && n.type.name === type) found = n;
    return !found;
  });
  return found as import("@tiptap/pm/model").Node | null;
}

describe("stored document HTML", () => {
  it.each(Object.entries(storedDocuments))("gives back %s byte-identically", (_name, html) => {
    expect(roundTrip(html)).toBe(html);
  });

  it("gives back every fixture unchanged from a live editor that loads it", () => {
    const editor = new Editor({ extensions: createEditorExtensions(), content: "", parseOptions: PARSE_OPTIONS });
    for (const html of Object.values(storedDocuments)) {
      editor
        .chain()
        .command(({ tr }) => !!tr.setMeta(PROGRAMMATIC_LOAD, true))
        .setContent(html, { emitUpdate: false, parseOptions: PARSE_OPTIONS })
        .run();
      expect(editor.getHTML()).toBe(html);
    }
    editor.destroy();
  });
});

describe("parsing rules", () => {
  it.each([
    ['<p data-indent="12">a</p>', '<p data-indent="8">a</p>'],
    ['<p data-indent="x">a</p>', "<p>a</p>"],
    ['<p data-indent="0">a</p>', "<p>a</p>"],
    ['<p data-indent="-3">a</p>', "<p>a</p>"],
    ['<p style="text-align: left">a</p>', "<p>a</p>"],
    ['<table><tbody><tr data-rowheight="-4"><td><p>a</p></td></tr></tbody></table>', '<table style="min-width: 25px;"><colgroup><col style="min-width: 25px;"></colgroup><tbody><tr><td><p>a</p></td></tr></tbody></table>'],
    ['<p><b>b</b><i>i</i><span style="font-weight: bold">w</span></p>', "<p><strong>b</strong><em>i</em><strong>w</strong></p>"],
  ])("reads %s as %s", (input, expected) => {
    expect(roundTrip(input)).toBe(expected);
  });

  it.each([
    ["javascript:alert(1)", false],
    [" JaVaScRiPt:alert(1)", false],
    ["data:text/html,<script>x</script>", false],
    ["file:///etc/passwd", false],
    ["kestro-app://app/x", false],
    ["/relative", false],
    ["https://ok.example", true],
    ["http://ok.example", true],
    ["mailto:a@b.c", true],
  ])("makes a stored link to %s clickable: %s", (href, linked) => {
    const html = roundTrip(`<p><a href="${href}">x</a></p>`);
    expect(html.includes("<a ")).toBe(linked);
    expect(html).toContain(">x<");
  });

  describe("images", () => {
    const figure = (attrs: string, img: string) =>
      `<figure data-document-image ${attrs}><img ${img}><figcaption>cap</figcaption></figure>`;
    it.each([
      ["no src and a pending id", figure('data-attachment-id="pending_1"', 'alt=""'), null],
      ["no src and no id", figure("", 'alt=""'), null],
      ["a blob: src and a pending id", figure('data-attachment-id="pending_2" data-upload-state="uploading"', 'src="blob:http://x/1"'), null],
      ["a blank src and no id", figure("", 'src="  "'), null],
      ["no src but a real id, uploading", figure('data-attachment-id="att_1" data-upload-state="uploading"', ""), "failed"],
      ["a blob: src with a real id, uploading", figure('data-attachment-id="att_1" data-upload-state="uploading"', 'src="blob:x"'), "failed"],
      ["a src and a pending id, uploading", figure('data-attachment-id="pending_3" data-upload-state="uploading"', 'src="https://a/b.png"'), "failed"],
      ["a src and a real id, uploading", figure('data-attachment-id="att_1" data-upload-state="uploading"', 'src="https://a/b.png"'), "uploading"],
      ["a src without state", figure("", 'src="https://a/b.png"'), "ready"],
    ])("with %s: %s", (_name, html, state) => {
      const node = firstNode(`<p>x</p>${html}`, "documentImage");
      if (state === null) {
        expect(node).toBeNull();
        // Its caption does not survive as a stray paragraph either.
        expect(roundTrip(`<p>x</p>${html}`)).toBe("<p>x</p>");
      } else {
        expect(node?.attrs.uploadState).toBe(state);
        if (node?.attrs.src) expect(node.attrs.src).not.toMatch(/^blob:/);
      }
    });

    it("reads width and height as numbers and the caption as text", () => {
      const node = firstNode(figure('data-attachment-id="a"', 'src="https://a/b.png" width="300" height="abc" alt="A"'), "documentImage");
      expect(node?.attrs).toMatchObject({ width: 300, height: null, alt: "A", caption: "cap", attachmentId: "a" });
    });
  });

  describe("citations", () => {
    const span = (attrs: string, text: string) => `<p><span data-kestro-citation="c" ${attrs}>${text}</span></p>`;
    it.each([
      ["a stored locator", 'data-cite-page="12"', "(Lee, 2020)", "12"],
      ["a locator range with an en dash", 'data-cite-page="3–9"', "(Lee)", "3–9"],
      ["a stored locator starting with 0, APA7 text with p.", 'data-cite-page="012"', "(Lee, 2020, p. 12)", "12"],
      ["a stored locator starting with 0 and no page in the text", 'data-cite-page="012"', "(Lee, 2020)", null],
      ["no stored locator, APA7 text with pp.", "", "(Lee, 2020, pp. 4-5)", "4-5"],
      ["no stored locator, APA7 text ending in a comma and page", "", "(Lee, 2020, 7)", "7"],
      ["no stored locator, APA7 text ending in the year", "", "(Lee, 2020)", null],
      ["no stored locator, several authors and a year", "", "(Lee, Kim, & Park, 2020a)", null],
      ["no stored locator, another style", 'data-cite-format="MLA9"', "(Lee 12)", null],
      ["a seven-digit locator", 'data-cite-page="1234567"', "(Lee)", null],
    ])("with %s has locator %s", (_name, attrs, text, locator) => {
      expect(firstNode(span(attrs, text), "citation")?.attrs.pageLocator).toBe(locator);
    });

    it.each([
      ["valid", 'data-cite-quote-source="s_1" data-cite-quote-page="3" data-cite-quote-text="q"', true],
      ["a bad source id", 'data-cite-quote-source="s 1" data-cite-quote-page="3" data-cite-quote-text="q"', false],
      ["page 0", 'data-cite-quote-source="s" data-cite-quote-page="0" data-cite-quote-text="q"', false],
      ["an end page before the page", 'data-cite-quote-source="s" data-cite-quote-page="5" data-cite-quote-page-end="4" data-cite-quote-text="q"', false],
      ["a blank text", 'data-cite-quote-source="s" data-cite-quote-page="5" data-cite-quote-text="  "', false],
      ["a text of 16001 characters", `data-cite-quote-source="s" data-cite-quote-page="5" data-cite-quote-text="${"a".repeat(16001)}"`, false],
      ["16000 emoji (code points, not UTF-16 units)", `data-cite-quote-source="s" data-cite-quote-page="5" data-cite-quote-text="${"😀".repeat(16000)}"`, true],
    ])("keeps a quote that is %s: %s", (_name, attrs, kept) => {
      const node = firstNode(span(attrs, "(X)"), "citation");
      expect(node?.attrs.quoteSourceId !== null).toBe(kept);
      expect(roundTrip(span(attrs, "(X)")).includes("data-cite-quote")).toBe(kept);
    });

    it("writes the end page only when it is after the page", () => {
      const html = roundTrip(span('data-cite-quote-source="s" data-cite-quote-page="5" data-cite-quote-page-end="5" data-cite-quote-text="q"', "(X)"));
      expect(html).toContain('data-cite-quote-page="5"');
      expect(html).not.toContain("data-cite-quote-page-end");
    });
  });

  describe("bibliography", () => {
    it("takes the texts of its list items when it has no reference data", () => {
      const node = firstNode('<aside data-kestro-bibliography="true"><ol><li> One. </li><li>Two <i>x</i></li></ol></aside>', "bibliography");
      expect(node?.attrs.references).toEqual(["One.", "Two x"]);
      expect(node?.attrs.format).toBe("APA7");
    });

    it("reads bad reference JSON as an empty list", () => {
      expect(firstNode('<aside data-kestro-bibliography="true" data-cite-references="[oops"></aside>', "bibliography")?.attrs.references).toEqual([]);
    });

    it("keeps only i, b, sup, sub and span markup, flattening unknown and unclosed tags", () => {
      const refs = JSON.stringify(["<script>x</script><i>Title</i> <a href='y'>link</a> <b>open"]).replace(/"/g, "&quot;");
      const html = roundTrip(`<aside data-kestro-bibliography="true" data-cite-references="${refs}"></aside>`);
      expect(html).toContain('<li class="kestro-bibliography__item">x<i>Title</i> link open</li>');
      expect(html).not.toContain("<script>x</script></li>");
    });

    it("lists entries that carry their style's numbers without numbering them again", () => {
      const numbered = roundTrip(`<aside data-kestro-bibliography="true" data-cite-format="IEEE" data-cite-references='${JSON.stringify(["[1] Lee, A.", "[2] Kim, B."])}'></aside>`);
      const list = new DOMParser().parseFromString(numbered, "text/html").querySelector("ol")!;
      expect(list.hasAttribute("data-style-numbers")).toBe(true);
      expect(list.style.listStyle).toBe("none");
      // Author-year entries, and a list whose numbers do not count from 1, keep the list's numbers.
      for (const refs of [["Lee, A. (2020).", "Kim, B. (2021)."], ["2. Lee", "3. Kim"]]) {
        const html = roundTrip(`<aside data-kestro-bibliography="true" data-cite-references='${JSON.stringify(refs)}'></aside>`);
        expect(new DOMParser().parseFromString(html, "text/html").querySelector("ol")!.hasAttribute("style")).toBe(false);
      }
    });

    it("leaves references masked for the reader's plan out of the HTML and the plain text", () => {
      const refs = ["Visible.", "Hidden. Upgrade to view this reference"];
      const html = roundTrip(`<aside data-kestro-bibliography="true" data-cite-references='${JSON.stringify(refs)}'></aside>`);
      expect(html).toContain('data-cite-count="1"');
      expect(html).not.toContain("Upgrade");
      expect(bibliographyPlainText({ format: "APA7", references: refs, heading: null })).toBe("References\nVisible.");
    });
  });

  describe("footnotes", () => {
    it("keeps a footnote list only as the last block", () => {
      const doc = parseDocumentHtml('<p>a</p><ol class="footnotes"><li id="fn:1" data-id="d1"><p>n</p></li></ol>');
      expect(doc.lastChild?.type.name).toBe("footnotes");
      const misplaced = parseDocumentHtml('<ol class="footnotes"><li id="fn:1" data-id="d1"><p>n</p></li></ol><p>after</p>');
      misplaced.forEach((child, _offset, index) => {
        if (child.type.name === "footnotes") expect(index).toBe(misplaced.childCount - 1);
      });
      expect(() => misplaced.check()).not.toThrow();
    });

    it("gives a reference without data-id a new id and reads its number from the link text", () => {
      const node = firstNode('<p>a<sup><a class="footnote-ref" href="#fn:3">3</a></sup></p>', "footnoteReference");
      expect(node?.attrs["data-id"]).toMatch(/^[0-9a-f-]{36}$/);
      expect(node?.attrs.referenceNumber).toBe("3");
    });

    it("reads a plain sup as superscript", () => {
      expect(roundTrip("<p>x<sup>2</sup></p>")).toBe("<p>x<sup>2</sup></p>");
    });
  });
});

describe("safeMergeAttributes", () => {
  it("merges classes and styles, skips empty arguments and returns a plain object", () => {
    const proto = Object.create({ inherited: "bad" }) as Record<string, unknown>;
    proto.id = "x";
    const merged = safeMergeAttributes({ class: "a", style: "color: red" }, null, undefined, {}, proto, { class: "b", style: "top: 0" });
    expect(Object.getPrototypeOf(merged)).toBe(Object.prototype);
    expect(merged).toEqual({ class: "a b", style: "color: red; top: 0", id: "x" });
    expect("inherited" in merged).toBe(false);
  });
});

describe("highlight layers", () => {
  it("shows only the 200 highlights nearest the caret, sorted by start", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const items = Array.from({ length: 250 }, (_, i) => ({ from: i * 10 + 1, to: i * 10 + 5 }));
    const kept = selectHighlightItems(items, 10000, 2000, "kestroGrammarHighlight");
    expect(kept).toHaveLength(200);
    expect(kept.map((k) => k.from)).toEqual([...kept.map((k) => k.from)].sort((a, b) => a - b));
    // The caret sits at 2000: all 50 items after it are nearer than the first 50
    // of the document, which are the ones dropped.
    expect(kept[0]!.from).toBe(501);
    expect(kept[199]!.from).toBe(2491);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining("kestroGrammarHighlight"));
    warn.mockRestore();
  });

  it("drops items outside the document or empty, decorates, maps through edits and clears, never touching the HTML", () => {
    const editor = new Editor({ extensions: createEditorExtensions(), content: "<p>hello world</p>", parseOptions: PARSE_OPTIONS });
    const before = editor.getHTML();
    editor.commands.setGrammarHighlights([
      { from: 1, to: 6, severity: "error", id: "g1", active: true },
      { from: 3, to: 3, severity: "warning" },
      { from: 5, to: 999, severity: "warning" },
    ]);
    let set = decorationsOf(editor.state, "kestroGrammarHighlight")!;
    expect(set.find()).toHaveLength(1);
    expect(set.find()[0]!.spec).toBeDefined();
    const dom = editor.view.dom.querySelector('[data-kestro-grammar-id="g1"]');
    expect(dom?.className).toBe("kestro-hl-grammar-error kestro-hl-grammar-active");
    expect(editor.getHTML()).toBe(before);
    editor.chain().setTextSelection(1).insertContent("Oh ").run();
    set = decorationsOf(editor.state, "kestroGrammarHighlight")!;
    expect(set.find().map((d) => [d.from, d.to])).toEqual([[4, 9]]);
    editor.commands.clearGrammarHighlights();
    expect(decorationsOf(editor.state, "kestroGrammarHighlight")!.find()).toHaveLength(0);
    editor.destroy();
  });

  it("turns scan ranges into one gutter mark per text block and kind", () => {
    const doc = parseDocumentHtml("<p>one</p><p>two</p><p>three</p>");
    const marks = gutterMarks(doc, [
      { from: 2, to: 8, kind: "plagiarism" },
      { from: 1, to: 2, kind: "plagiarism" },
      { from: 7, to: 500, kind: "aidetect" },
    ]);
    expect(marks).toEqual([
      { pos: 0, end: 5, kind: "plagiarism" },
      { pos: 5, end: 10, kind: "plagiarism" },
      { pos: 5, end: 10, kind: "aidetect" },
      { pos: 10, end: 17, kind: "aidetect" },
    ]);
  });
});

describe("title rule of the first block", () => {
  const make = (html: string) =>
    new Editor({ extensions: createEditorExtensions(), content: html, parseOptions: PARSE_OPTIONS });

  it("turns the first line of an empty document into a heading when typing starts, outside undo", () => {
    const editor = make("<p></p>");
    editor.commands.setTextSelection(1);
    editor.commands.insertContent("My paper");
    expect(editor.getHTML()).toBe("<h1>My paper</h1>");
    editor.commands.undo();
    expect(editor.state.doc.textContent).toBe("");
    editor.destroy();
  });

  it("turns an empty first heading back into a paragraph when the caret leaves it", () => {
    const editor = make("<h1></h1><p></p>");
    editor.commands.setTextSelection(3);
    expect(editor.getHTML()).toBe("<p></p><p></p>");
    editor.destroy();
  });

  it("leaves documents with text alone", () => {
    const editor = make("<p>text</p><p></p>");
    editor.commands.setTextSelection(1);
    expect(editor.getHTML()).toBe("<p>text</p><p></p>");
    editor.destroy();
  });
});

describe("indent", () => {
  it("changes every paragraph and heading in the selection within 0..8 and nothing when none changes", () => {
    const editor = new Editor({ extensions: createEditorExtensions(), content: '<h2>a</h2><p data-indent="8">b</p>', parseOptions: PARSE_OPTIONS });
    editor.commands.selectAll();
    expect(editor.commands.indent()).toBe(true);
    expect(editor.getHTML()).toBe('<h2 data-indent="1">a</h2><p data-indent="8">b</p>');
    editor.commands.outdent();
    editor.commands.outdent();
    expect(editor.getHTML()).toBe('<h2>a</h2><p data-indent="6">b</p>');
    editor.destroy();
    expect(createSchema().nodes.doc?.spec.content).toBe("block+ (block | footnotes)?");
  });
});

describe("formatting keys", () => {
  it("makes subscript with Ctrl+Shift+, and leaves Ctrl+, to the app (Settings)", () => {
    const editor = new Editor({ element: document.createElement("div"), extensions: createEditorExtensions(), content: "<p>H2O</p>", parseOptions: PARSE_OPTIONS });
    const press = (shiftKey: boolean) => {
      const event = new KeyboardEvent("keydown", { key: shiftKey ? "<" : ",", keyCode: 188, ctrlKey: true, shiftKey, bubbles: true, cancelable: true });
      editor.view.dom.dispatchEvent(event);
      return event.defaultPrevented;
    };
    editor.commands.setTextSelection({ from: 2, to: 3 });
    expect(press(false)).toBe(false);
    expect(editor.getHTML()).toBe("<p>H2O</p>");
    expect(press(true)).toBe(true);
    expect(editor.getHTML()).toBe("<p>H<sub>2</sub>O</p>");
    editor.destroy();
  });
});
