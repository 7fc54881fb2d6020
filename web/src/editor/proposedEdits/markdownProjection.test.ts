import { describe, expect, it } from "vitest";
import { parseDocumentHtml } from "../schema/index.ts";
import { markdownSegments, posToProjectionOffset, projectionOffsetToPos } from "./markdownProjection.ts";

const cite = (id: string, text: string) => `<span data-kestro-citation="${id}">${text}</span>`;

describe("Markdown projection of a document", () => {
  it.each([
    ["heading and paragraph", "<h2>Title</h2><p>Body</p>", "## Title\n\nBody\n\n"],
    [
      "bold, italic and links around each text run",
      '<p>a <strong>b</strong> <em>c</em> <a href="https://x.example/">d</a> <strong><em>e</em></strong></p>',
      "a **b** *c* [d](https://x.example/) ***e***\n\n",
    ],
    ["backslash, asterisk and opening bracket escaped anywhere", "<p>5 * 3 [x] a\\b</p>", "5 \\* 3 \\[x] a\\\\b\n\n"],
    [
      "line-start markers escaped",
      "<p>  # no heading</p><p>- no bullet</p><p>+ no bullet</p><p>12. no list</p><p>3) no list</p><p>&gt; no quote</p><p>| no table</p>",
      "  \\# no heading\n\n\\- no bullet\n\n\\+ no bullet\n\n12\\. no list\n\n3\\) no list\n\n\\> no quote\n\n\\| no table\n\n",
    ],
    ["markers that are not line starts stay", "<p>a - b # c 1. d</p><p>-x #x</p>", "a - b # c 1. d\n\n-x #x\n\n"],
    ["no escape after mark syntax opened the line", "<p><strong># x</strong></p>", "**# x**\n\n"],
    [
      "bullet and ordered lists",
      "<ul><li><p>a</p></li><li><p>b</p></li></ul><ol><li><p>x</p></li><li><p>y</p></li></ol>",
      "* a\n\n\n* b\n\n\n\n1. x\n\n\n2. y\n\n\n\n",
    ],
    ["quote", "<blockquote><p>q</p></blockquote><p>after</p>", "> q\n\n\n\nafter\n\n"],
    ["citation as its rendered text, unescaped", `<p>See ${cite("c1", "(Smith [2020])")}.</p>`, "See (Smith [2020]).\n\n"],
    ["hard break contributes nothing", "<p>one<br>two</p>", "onetwo\n\n"],
    ["empty document", "<p></p>", "\n\n"],
  ])("%s", (_name, html, expected) => {
    expect(markdownSegments(parseDocumentHtml(html)).text).toBe(expected);
  });

  it("maps every editor position in text to its character and back", () => {
    const doc = parseDocumentHtml(
      `<h1>T*tle</h1><p>x <strong>bold</strong> [y] ${cite("c", "(A, 1)")} z</p><ul><li><p>- item</p></li></ul>`,
    );
    const projection = markdownSegments(doc);
    for (const segment of projection.segments) {
      if (segment.atom) continue;
      for (let pos = segment.pmFrom; pos < segment.pmTo; pos++) {
        const offset = posToProjectionOffset(projection, pos);
        // A position where mark syntax or an escape begins maps to where that syntax begins.
        const ch = doc.textBetween(pos, pos + 1);
        const syntax = projection.text.slice(offset).match(/^(\*\*|\*|\[)*(\\(?=[\\*[]))?/)![0];
        expect(projection.text[offset + syntax.length]).toBe(ch);
        expect(projectionOffsetToPos(projection, offset, "start")).toBe(pos);
      }
    }
  });

  it("maps offsets in gaps, at atoms and past the end by mode", () => {
    // "## Title\n\nSee (A, 1) x\n\n": heading text at 1..6, paragraph content from 8.
    const doc = parseDocumentHtml(`<h2>Title</h2><p>See ${cite("c", "(A, 1)")} x</p>`);
    const projection = markdownSegments(doc);
    expect(projection.text).toBe("## Title\n\nSee (A, 1) x\n\n");
    const citeAt = projection.text.indexOf("(A");
    const cases: [number, "start" | "end", number | null][] = [
      [0, "start", 1],
      [1, "start", null], // inside "## " before any text
      [3, "start", 1],
      [8, "end", 6],
      [9, "start", 12 - 4], // in the blank line: the next text starts at 8
      [9, "end", 6],
      [citeAt, "start", 12],
      [citeAt, "end", 12],
      [citeAt + 2, "start", 12],
      [citeAt + 2, "end", 13],
      [citeAt + 6, "start", 13],
      [projection.text.length, "start", 15],
    ];
    for (const [offset, mode, pos] of cases) {
      expect([offset, mode, projectionOffsetToPos(projection, offset, mode)]).toEqual([offset, mode, pos]);
    }
    expect(posToProjectionOffset(projection, 0)).toBe(3);
    expect(posToProjectionOffset(projection, 7)).toBe(10);
    expect(posToProjectionOffset(projection, 13)).toBe(citeAt + 6);
    expect(posToProjectionOffset(projection, doc.content.size)).toBe(projection.text.length - 2);
  });

  it("maps only offset 0 of a document without text", () => {
    const projection = markdownSegments(parseDocumentHtml("<p></p>"));
    expect(projection.segments).toEqual([]);
    expect(projectionOffsetToPos(projection, 0, "start")).toBe(0);
    expect(projectionOffsetToPos(projection, 2, "end")).toBeNull();
    expect(posToProjectionOffset(projection, 1)).toBe(0);
  });
});
