import { describe, expect, it } from "vitest";
import type { Node as PMNode } from "@tiptap/pm/model";
import { createSchema } from "../schema/index.ts";
import { isBlockStructured, looksLikeMarkdown, markdownDisplayText, markdownToBlocks, parseInlineMarkdown } from "./markdownBlocks.ts";

const schema = createSchema();

/** One line per block, "h2 Title", "p text", "ul: a | b", "ol: x", "quote: q | r". */
function describe_(blocks: PMNode[]): string[] {
  return blocks.map((block) => {
    const name = block.type.name;
    if (name === "heading") return `h${block.attrs.level} ${block.textContent}`;
    if (name === "paragraph") return `p ${block.textContent}`.trimEnd();
    const parts: string[] = [];
    block.forEach((child) => parts.push(child.textContent));
    const label = { bulletList: "ul", orderedList: "ol", blockquote: "quote" }[name] ?? name;
    return `${label}: ${parts.join(" | ")}`;
  });
}

/** Inline content as text with the marks written around it: <b>, <i>, <a href>. */
function inlineMarkup(nodes: PMNode[]): string {
  return nodes
    .map((node) => {
      let text = node.text ?? "";
      const mark = (name: string) => node.marks.find((m) => m.type.name === name);
      if (mark("italic")) text = `<i>${text}</i>`;
      if (mark("bold")) text = `<b>${text}</b>`;
      const link = mark("link");
      if (link) text = `<a ${link.attrs.href}>${text}</a>`;
      return text;
    })
    .join("");
}

describe("Markdown to blocks", () => {
  it.each<[string, string, string[]]>([
    ["heading, list and paragraph", "## New title\n\n- one\n- two\n\nClosing words.", ["h2 New title", "ul: one | two", "p Closing words."]],
    ["a blank line between bullets keeps one list", "* a\n\n+ b\n- c", ["ul: a | b | c"]],
    ["numbered items with dots or parentheses", "1. first\n2) second\n\n3. third", ["ol: first | second | third"]],
    ["an indented line continues its item", "- long item\n  that wraps\n- next", ["ul: long item that wraps | next"]],
    [
      "table rows become bullets with cells joined by a dash",
      "| Name | Year |\n|:---|---:|\n| Smith | 2020 |\n|  | 2021 |",
      ["ul: Name — Year | Smith — 2020 | 2021"],
    ],
    ["quote of paragraphs", "> first line\n> same paragraph\n>\n> second", ["quote: first line same paragraph | second"]],
    ["paragraph lines joined with a space, ended by a marker line", "line one\nline two\n# Heading", ["p line one line two", "h1 Heading"]],
    ["CR LF line ends", "# T\r\n\r\nbody", ["h1 T", "p body"]],
    ["a marker without text is plain text", "#\n\n-x\n## ", ["p #", "p -x", "p ##"]],
    ["nothing at all gives one empty paragraph", "  \n\n", ["p"]],
  ])("%s", (_name, markdown, expected) => {
    expect(describe_(markdownToBlocks(markdown, schema))).toEqual(expected);
  });

  it("splits a long heading at its first sentence end within 400 characters", () => {
    const first = "A first sentence of the heading that goes on. ";
    const rest = "x".repeat(230);
    expect(describe_(markdownToBlocks(`# ${first}${rest}`, schema))).toEqual([`h1 ${first.trim()}`, `p ${rest}`]);
  });

  it("splits a 250-character heading without a sentence end at the last space before 200", () => {
    const words = Array.from({ length: 25 }, (_, i) => `word${String(i).padStart(4, "0")}`).join(" "); // 25 * 9 - 1 = 224
    const title = `${words} ${"y".repeat(250 - words.length - 1)}`;
    expect(title.length).toBe(250);
    const cut = title.lastIndexOf(" ", 200);
    expect(describe_(markdownToBlocks(`## ${title}`, schema))).toEqual([`h2 ${title.slice(0, cut)}`, `p ${title.slice(cut + 1)}`]);
  });

  it.each([
    ["**bold** and *italic*", "<b>bold</b> and <i>italic</i>"],
    ["[a [nested] link](https://example.org/x)", "<a https://example.org/x>a [nested] link</a>"],
    ["[**bold link**](mailto:a@b.example)", "<a mailto:a@b.example><b>bold link</b></a>"],
    ["\\*not italic\\* and \\[x]", "*not italic* and [x]"],
    ["[click](javascript:alert(1)) keeps its text only", "click keeps its text only"],
    ["a  \nline break", "a line break"],
    ["![alt](x.png) stays", "![alt](x.png) stays"],
    ["[relative](/path) loses its link", "relative loses its link"],
    ["snake_case and _underscores_ stay", "snake_case and _underscores_ stay"],
    ["`code` &amp; <b>html</b> are literal", "`code` &amp; <b>html</b> are literal"],
  ])("inline %j", (markdown, expected) => {
    expect(inlineMarkup(parseInlineMarkdown(markdown, schema))).toBe(expected);
  });
});

describe("how rich text is shown before it is accepted", () => {
  it.each([
    ["## Title\n\n- **one**\n- [two](https://x.example)\n\n\n\n> *quoted*", "Title\n\none\ntwo\n\nquoted"],
    ["1. first\n2. second", "first\nsecond"],
    ["  plain text  ", "plain text"],
  ])("%j", (markdown, shown) => {
    expect(markdownDisplayText(markdown)).toBe(shown);
  });
});

describe("recognising Markdown in proposed text", () => {
  it.each<[string, boolean, boolean]>([
    ["plain words", false, false],
    ["two\nlines", true, true],
    ["# Heading", true, true],
    ["- item", true, true],
    ["12. item", true, true],
    ["> quote", true, true],
    ["| a | b |", true, true],
    ["some **bold** words", true, false],
    ["an *italic* word", true, false],
    ["2 * 3 * 4", false, false],
    ["a [link](https://x.example) here", true, false],
  ])("%j: Markdown %s, block-structured %s", (text, markdown, blocks) => {
    expect(looksLikeMarkdown(text)).toBe(markdown);
    expect(isBlockStructured(text)).toBe(blocks);
  });
});
