import { afterEach, describe, expect, it, vi } from "vitest";
import type { Editor } from "@tiptap/core";
import { createContentEditor } from "../testContentEditor.ts";
import { parseDocumentHtml, serializeDocumentHtml } from "../schema/index.ts";
import { insertImageFile } from "./documentImageInsertion.ts";
import { browserPastedPicture, clipboardImageWins, heightForWidth, isAcceptedImage, MAX_IMAGE_BYTES } from "./imageRules.ts";
import type { ImageUploadRequest, UploadedImage } from "./imageUpload.ts";
import { captionText, MAX_CAPTION_CHARS } from "./captionRules.ts";

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
  vi.restoreAllMocks();
});

const urls = { createObjectURL: vi.fn(() => "blob:local-1"), revokeObjectURL: vi.fn() };
const png = (size = 10) => new File([new Uint8Array(size)], "shot.png", { type: "image/png" });

function images(e: Editor) {
  const found: Array<Record<string, unknown>> = [];
  e.state.doc.descendants((n) => {
    if (n.type.name === "documentImage") found.push(n.attrs);
  });
  return found;
}

function deferred() {
  let resolve!: (v: UploadedImage) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<UploadedImage>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("which files become images", () => {
  it.each([
    ["a PNG", { type: "image/png", size: 1000 }, false, true],
    ["upper-case JPEG type", { type: "IMAGE/JPEG", size: 1000 }, false, true],
    ["a 12 MiB PNG", { type: "image/png", size: 12 * 1024 * 1024 }, false, false],
    ["exactly 10 MiB", { type: "image/png", size: MAX_IMAGE_BYTES }, false, true],
    ["an empty file", { type: "image/png", size: 0 }, false, false],
    ["a TIFF", { type: "image/tiff", size: 1000 }, false, false],
    ["an SVG pasted", { type: "image/svg+xml", size: 1000 }, false, false],
    ["an SVG picked", { type: "image/svg+xml", size: 1000 }, true, true],
  ])("%s", (_name, file, picker, accepted) => {
    expect(isAcceptedImage(file, picker)).toBe(accepted);
  });

  it.each([
    ["an image alone", "", "", true],
    ["HTML that is just the image", '<meta charset="utf-8"><img src="https://x.test/a.png">', "", true],
    ["cells copied from a spreadsheet", "<table><tr><td>12</td><td>14</td></tr></table>", "12\t14", false],
    ["text only in the plain part", "", "some words", false],
    ["two pictures", '<img src="a"><img src="b">', "", false],
  ])("the clipboard image wins with %s: %s", (_name, html, text, wins) => {
    expect(clipboardImageWins(html, text)).toBe(wins);
  });

  it.each([
    ["a page blob picture", '<img src="blob:kestro-app://app/9abe">', "blob:kestro-app://app/9abe"],
    ["a PNG data picture", '<meta charset="utf-8"><img src="data:image/png;base64,AAAA">', "data:image/png;base64,AAAA"],
    ["a web picture", '<img src="https://x.test/a.png">', null],
    ["an SVG data picture", '<img src="data:image/svg+xml;base64,AAAA">', null],
    ["a picture with words", '<p>Caption</p><img src="blob:kestro-app://app/1">', null],
  ])("reads back %s the browser pasted itself", (_name, html, src) => {
    expect(browserPastedPicture(html)).toBe(src);
  });

  it("keeps the ratio when resized: 400 × 200 at 300 px stores 300 × 150", () => {
    expect(heightForWidth(300, { width: 400, height: 200 }, null)).toBe(150);
    expect(heightForWidth(300, { width: null, height: null }, { width: 800, height: 600 })).toBe(225);
    expect(heightForWidth(300, { width: null, height: null }, null)).toBeNull();
  });
});

describe("captions", () => {
  it.each([
    ["a pasted two-line legend", "Figure 1.\nThe set-up", false, "Figure 1. The set-up"],
    ["spaces typed so far stay while typing", "Figure 1 ", false, "Figure 1 "],
    ["a no-break space from the engine", "Figure\u00a01", false, "Figure 1"],
    ["ends trimmed and runs closed once left", "  Figure  1.  ", true, "Figure 1."],
  ])("%s", (_name, typed, finished, kept) => {
    expect(captionText(typed, finished)).toBe(kept);
  });

  it("cuts a pasted page to the limit without splitting an emoji", () => {
    const kept = captionText("😀".repeat(MAX_CAPTION_CHARS + 20));
    expect([...kept]).toHaveLength(MAX_CAPTION_CHARS);
    expect(kept.endsWith("😀")).toBe(true);
  });
});

describe("upload placeholders", () => {
  it("shows a placeholder, then the stored image with its size", async () => {
    const upload = deferred();
    const uploader = vi.fn((_r: ImageUploadRequest) => upload.promise);
    editor = createContentEditor("<p>Intro</p>", uploader);
    const done = insertImageFile({ view: editor.view, upload: uploader, documentId: () => "doc-1", urls }, png(), "paste");
    expect(images(editor)).toEqual([expect.objectContaining({ src: "blob:local-1", uploadState: "uploading" })]);
    expect(String(images(editor)[0]!.attachmentId)).toMatch(/^pending_/);
    upload.resolve({ attachmentId: "img-9", url: "https://x.test/9.png", width: 400, height: 200, alt: "" });
    await done;
    expect(images(editor)).toEqual([expect.objectContaining({ attachmentId: "img-9", src: "https://x.test/9.png", width: 400, height: 200, uploadState: "ready" })]);
    expect(urls.revokeObjectURL).toHaveBeenCalledWith("blob:local-1");
  });

  it("still inserts the finished image when the writer deleted the placeholder during a slow upload", async () => {
    const upload = deferred();
    editor = createContentEditor("<p>Intro</p>", () => upload.promise);
    const e = editor;
    const done = insertImageFile({ view: e.view, upload: () => upload.promise, documentId: () => "doc-1", urls }, png(), "drop");
    let at = -1;
    e.state.doc.descendants((n, p) => {
      if (n.type.name === "documentImage") at = p;
    });
    e.view.dispatch(e.state.tr.delete(at, at + 1));
    expect(images(e)).toEqual([]);
    upload.resolve({ attachmentId: "img-2", url: "https://x.test/2.png", width: 10, height: 10, alt: "" });
    await done;
    expect(images(e)).toEqual([expect.objectContaining({ attachmentId: "img-2", uploadState: "ready" })]);
  });

  it("keeps a failed placeholder with its remove button; a reload drops it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const upload = deferred();
    editor = createContentEditor("<p>Intro</p>", () => upload.promise);
    const done = insertImageFile({ view: editor.view, upload: () => upload.promise, documentId: () => "doc-1", urls }, png(), "paste");
    upload.reject(new Error("offline"));
    await done;
    expect(images(editor)).toEqual([expect.objectContaining({ uploadState: "failed" })]);
    const remove = editor.view.dom.querySelector<HTMLButtonElement>(".kestro-document-image__remove")!;
    expect(remove.title).toBe("Remove image");

    const reloaded = parseDocumentHtml(serializeDocumentHtml(editor.state.doc));
    let count = 0;
    reloaded.descendants((n) => void (n.type.name === "documentImage" && count++));
    expect(count).toBe(0);

    remove.click();
    expect(images(editor)).toEqual([]);
  });

  it("drops a late answer when the editor shows another document", async () => {
    const upload = deferred();
    let shown = "doc-1";
    editor = createContentEditor("<p>Intro</p>", () => upload.promise);
    const done = insertImageFile({ view: editor.view, upload: () => upload.promise, documentId: () => shown, urls }, png(), "paste");
    shown = "doc-2";
    editor.commands.setContent("<p>Other document</p>");
    upload.resolve({ attachmentId: "img-3", url: "https://x.test/3.png", width: 1, height: 1, alt: "" });
    await done;
    expect(images(editor)).toEqual([]);
  });
});
