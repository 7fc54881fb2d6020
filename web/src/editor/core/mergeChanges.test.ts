import { describe, expect, it } from "vitest";
import { getHTMLFromFragment } from "@tiptap/core";
import { createSchema, parseDocumentHtml } from "../schema/index.ts";
import { remoteChangeOnto } from "./mergeChanges.ts";

const doc = (html: string) => parseDocumentHtml(html);
const html = (node: ReturnType<typeof doc>) => getHTMLFromFragment(node.content, createSchema());

describe("a change from elsewhere onto the writer's unsaved change", () => {
  it.each([
    ["a paragraph added above, the writer typing at the end", "<p>A.</p><p>B.</p>", "<p>A.</p><p>B. mine</p>", "<p>New.</p><p>A.</p><p>B.</p>", "<p>New.</p><p>A.</p><p>B. mine</p>"],
    ["different paragraphs edited", "<p>one</p><p>two</p><p>three</p>", "<p>one mine</p><p>two</p><p>three</p>", "<p>one</p><p>two</p><p>three theirs</p>", "<p>one mine</p><p>two</p><p>three theirs</p>"],
    ["the writer changed nothing", "<p>a</p>", "<p>a</p>", "<p>b</p>", "<p>b</p>"],
  ])("%s", (_name, base, local, remote, merged) => {
    const step = remoteChangeOnto(doc(base), doc(local), doc(remote));
    expect(step).not.toBeNull();
    expect(html(step!.apply(doc(local)).doc!)).toBe(merged);
  });

  it.each([
    ["both typed at the end of the same paragraph", "<p>shared</p>", "<p>shared mine</p>", "<p>shared theirs</p>"],
    ["the other side deleted what the writer edits", "<p>a</p><p>b</p>", "<p>a</p><p>b mine</p>", "<p>a</p>"],
    ["nothing changed elsewhere", "<p>a</p>", "<p>a b</p>", "<p>a</p>"],
  ])("is refused when %s", (_name, base, local, remote) => {
    expect(remoteChangeOnto(doc(base), doc(local), doc(remote))).toBeNull();
  });
});
