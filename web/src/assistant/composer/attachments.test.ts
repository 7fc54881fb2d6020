import { describe, expect, it } from "vitest";
import { MAX_IMAGE_BYTES, parseWordAttachment, pickImages, refuseWordFile, startingSections } from "./attachments.ts";

const image = (name: string, size = 1000, type = "image/png", lastModified = 1) => new File([new Uint8Array(size)], name, { type, lastModified });
const held = (n: number) => Array.from({ length: n }, (_, i) => ({ fingerprint: `held-${i}` }));

describe("image attachments", () => {
  it("take only images of at most 5 MiB, drop duplicates and ignore files beyond the fifth", () => {
    const a = image("a.png");
    const { accepted, refusals } = pickImages([a, a, image("notes.txt", 10, "text/plain"), image("big.png", MAX_IMAGE_BYTES + 1), image("b.jpg", 10, "image/jpeg")], []);
    expect(accepted.map((f) => f.name)).toEqual(["a.png", "b.jpg"]);
    expect(refusals.map((r) => r.key)).toEqual(["cowriter.composer.attach_not_image", "cowriter.composer.attach_too_large"]);
    // A sixth image is ignored.
    expect(pickImages([image("c.png")], held(5)).accepted).toEqual([]);
    expect(pickImages([image("c.png"), image("d.png")], held(4)).accepted.map((f) => f.name)).toEqual(["c.png"]);
    // The same file pasted again is taken once.
    expect(pickImages([a], [{ fingerprint: "a.png|1000|image/png|1" }]).accepted).toEqual([]);
  });
});

describe("Word attachments", () => {
  it.each([
    ["a .docx within the limit", { name: "Thesis.DOCX", size: 25 * 1024 * 1024 }, null],
    ["another format", { name: "thesis.pdf", size: 10 }, { key: "cowriter.composer.docx_wrong_type" }],
    ["a 26 MiB file", { name: "thesis.docx", size: 26 * 1024 * 1024 }, { key: "cowriter.composer.docx_too_large", params: { size: "26.0" } }],
  ])("%s", (_name, file, refusal) => {
    expect(refuseWordFile(file)).toEqual(refusal);
  });

  it("read the server's record defensively and offer at most eight level 1-2 headings", () => {
    expect(parseWordAttachment({ data: { title: "No id" } })).toBeNull();
    const outline = [{ level: 3, text: "Deep" }, ...Array.from({ length: 10 }, (_, i) => ({ level: (i % 2) + 1, text: `H${i}` })), { level: 1, text: " " }, "junk"];
    const record = parseWordAttachment({ data: { attachmentId: "att_1", title: "Thesis", fitsInOneTurn: false, estimatedPages: 40, budgetPages: 12, outline } })!;
    expect(record).toMatchObject({ attachmentId: "att_1", title: "Thesis", fitsInOneTurn: false, estimatedPages: 40, budgetPages: 12 });
    expect(startingSections(record.outline).map((o) => o.text)).toEqual(["H0", "H1", "H2", "H3", "H4", "H5", "H6", "H7"]);
  });
});
