// A writer filling a document: pasting from Word and from the web (and from a hostile
// page), pictures pasted, dropped and resized, a table from "/", a formula typeset and
// edited in the equation editor, footnotes, a cross-reference, and the paged view.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, openSeededDocument, POLL, requestLog, startE2E, storedDocument, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function openDocument(content: string, width = 1280, profile: Record<string, unknown> = {}) {
  const { page, id } = await openSeededDocument(e2e, content, "Paper", { width, height: 900, profile: { nativeLanguage: "es", ...profile } });
  return { page, id, stored: async () => (await storedDocument(e2e, id)).document.content };
}

/** Puts the caret at the end of the block holding `text`. */
async function caretAfter(page: Page, text: string) {
  await page.locator(".kestro-prose").getByText(text, { exact: false }).first().click();
  await page.keyboard.press("End");
}

/** A paste event with the given clipboard parts, as the browser fires it. */
async function paste(page: Page, parts: { html?: string; text?: string; png?: { width: number; height: number; bytes?: number } }) {
  await page.evaluate(async ({ html, text, png }) => {
    const dt = new DataTransfer();
    if (html !== undefined) dt.setData("text/html", html);
    if (text !== undefined) dt.setData("text/plain", text);
    if (png) {
      const canvas = document.createElement("canvas");
      canvas.width = png.width;
      canvas.height = png.height;
      const g = canvas.getContext("2d")!;
      g.fillStyle = "#3b82f6";
      g.fillRect(0, 0, png.width, png.height);
      g.fillStyle = "#fff";
      g.fillRect(png.width / 4, png.height / 4, png.width / 2, png.height / 2);
      let blob = await new Promise<Blob>((r) => canvas.toBlob((b) => r(b!), "image/png"));
      if (png.bytes) blob = new Blob([blob, new Uint8Array(png.bytes - blob.size)], { type: "image/png" });
      dt.items.add(new File([blob], "shot.png", { type: "image/png" }));
    }
    document.querySelector(".kestro-prose")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }));
  }, parts);
}

const imageUploads = async () => (await requestLog(e2e)).filter((e) => e.method === "POST" && /\/v1\/documents\/[^/]+\/images$/.test(e.path));

describe("paste", () => {
  it("keeps the writing of a Word or web page paste and nothing a hostile page slips in", async () => {
    const { page, stored } = await openDocument("<h1>Paper</h1><p>Start.</p>");
    await caretAfter(page, "Start.");
    await paste(page, {
      html:
        '<html xmlns:o="urn:schemas-microsoft-com:office:office"><head><style>p.MsoNormal{margin:0}</style></head><body>' +
        '<p class=MsoNormal><b>Results</b> were <i>clear</i> across sites.<o:p></o:p></p>' +
        "<table class=MsoTableGrid><tr><td><p class=MsoNormal>Site</p></td><td><p class=MsoNormal>Yield</p></td></tr></table></body></html>",
      text: "Results were clear across sites.\nSite\tYield",
    });
    await expect.poll(stored, POLL).toContain("<strong>Results</strong> were <em>clear</em> across sites.");
    expect(await stored()).toContain("<td");

    await paste(page, {
      html:
        '<p>Safe words from the web.</p><img src="x" onerror="window.__pwned = 1"><a href="javascript:window.__pwned=2">click</a>' +
        '<iframe srcdoc="<script>parent.__pwned = 3</script>"></iframe><svg><script>window.__pwned = 4</script></svg>' +
        '<script>window.__pwned = 5</script><p onmouseover="window.__pwned = 6">Hover text.</p>',
      text: "Safe words from the web. click Hover text.",
    });
    await expect.poll(stored, POLL).toContain("Safe words from the web.");
    await page.locator(".kestro-prose").getByText("Hover text.").hover();
    await page.waitForTimeout(300);
    expect(await page.evaluate(() => (window as unknown as { __pwned?: number }).__pwned)).toBeUndefined();
    const html = await stored();
    expect(html).not.toMatch(/javascript:|onerror|onmouseover|<iframe|<script|<svg/);
    expect(html).toContain("Hover text.");
    if (shots) await page.screenshot({ path: path.join(shots, "content-paste.png") });
  });

  it("pastes the text of copied cells that come with a picture of them, and uploads nothing", async () => {
    const { page, stored } = await openDocument("<h1>Paper</h1><p>Data:</p>");
    await caretAfter(page, "Data:");
    await paste(page, { html: "<table><tr><td>12</td><td>14</td></tr></table>", text: "12\t14", png: { width: 80, height: 20 } });
    await expect.poll(stored, POLL).toContain("<td");
    expect(await imageUploads()).toEqual([]);
  });
});

describe("images", () => {
  it("pastes a picture, uploads it, and resizes it keeping its ratio", async () => {
    const { page, stored } = await openDocument("<h1>Paper</h1><p>Figure below.</p>");
    await caretAfter(page, "Figure below.");
    await paste(page, { png: { width: 400, height: 200 } });
    const figure = page.locator('figure[data-upload-state="ready"]');
    await figure.waitFor(POLL);
    expect(await imageUploads()).toHaveLength(1);
    await expect.poll(stored, POLL).toMatch(/<img[^>]*width="400" height="200"/);
    await expect.poll(() => figure.locator("img").evaluate((img: HTMLImageElement) => img.naturalWidth), POLL).toBe(400);

    await figure.hover();
    const handle = figure.locator('[data-handle="se"]');
    const box = (await handle.boundingBox())!;
    await page.mouse.move(box.x + 6, box.y + 6);
    await page.mouse.down();
    await page.mouse.move(box.x + 6 - 50, box.y + 6, { steps: 5 });
    await page.mouse.move(box.x + 6 - 100, box.y + 6, { steps: 5 });
    await page.mouse.up();
    await expect.poll(stored, POLL).toMatch(/<img[^>]*width="300" height="150"/);

    if (shots) await page.screenshot({ path: path.join(shots, "content-image.png") });
  });

  it("takes a caption typed under the picture and goes back to the text on Enter", async () => {
    const { page, stored } = await openDocument(
      '<h1>Paper</h1><figure data-document-image="" data-attachment-id="att-1" data-upload-state="ready"><img alt="" src="data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7" width="160" height="90"><figcaption></figcaption></figure><p>End.</p>',
    );
    const caption = page.locator("figure").getByRole("textbox", { name: "Image caption" });
    expect(await caption.getAttribute("data-placeholder")).toBe("Add a caption");
    await caption.click();
    await page.keyboard.type(" Figure 1. The  set-up ");
    await page.keyboard.press("Enter");
    await page.keyboard.type("After the picture.");
    await expect.poll(stored, POLL).toMatch(/<figcaption>Figure 1\. The set-up<\/figcaption><\/figure><p>After the picture\.<\/p><p>End\.<\/p>/);
    if (shots) await page.screenshot({ path: path.join(shots, "content-image-caption.png") });
  });

  it("keeps a slow upload whose placeholder was deleted, marks a failed one, and drops it on reload", async () => {
    const { page, stored } = await openDocument("<h1>Paper</h1><p>Pictures.</p>");
    await caretAfter(page, "Pictures.");
    await control(e2e, "/__control/fail", { path: "/v1/documents/:id/images", method: "POST", count: 1, kind: "delay", delayMs: 1500 });
    await paste(page, { png: { width: 60, height: 40 } });
    await page.locator('figure[data-upload-state="uploading"]').waitFor(POLL);
    await page.locator('figure[data-upload-state="uploading"]').click();
    await page.keyboard.press("Delete");
    await expect.poll(() => page.locator("figure").count(), POLL).toBe(0);
    await page.locator('figure[data-upload-state="ready"]').waitFor(POLL);

    await control(e2e, "/__control/fail", { path: "/v1/documents/:id/images", method: "POST", count: 1, kind: "status", status: 500 });
    await caretAfter(page, "Pictures.");
    await paste(page, { png: { width: 60, height: 40 } });
    const failed = page.locator('figure[data-upload-state="failed"]');
    await failed.waitFor(POLL);
    expect(await failed.getByRole("button", { name: "Remove image" }).textContent()).toBe("×");
    await page.getByText("Image upload failed").first().waitFor(POLL);
    await expect.poll(stored, POLL).toContain('data-upload-state="failed"');

    await page.reload();
    await page.locator(".kestro-prose[contenteditable=true]").waitFor(POLL);
    await page.locator('figure[data-upload-state="ready"]').waitFor(POLL);
    expect(await page.locator('figure[data-upload-state="failed"]').count()).toBe(0);
  });

  it("leaves a 12 MiB PNG to the ordinary paste: no placeholder, no upload", async () => {
    const { page } = await openDocument("<h1>Paper</h1><p>Big.</p>");
    await caretAfter(page, "Big.");
    await paste(page, { png: { width: 40, height: 40, bytes: 12 * 1024 * 1024 } });
    await page.waitForTimeout(500);
    expect(await page.locator("figure").count()).toBe(0);
    expect(await imageUploads()).toEqual([]);
  });
});

describe("hashtags", () => {
  it("offers a typed #tag, adds it to the document, and stays quiet until the tag changes", async () => {
    const { page } = await openDocument("<h1>Paper</h1><p>Notes.</p>");
    await caretAfter(page, "Notes.");
    await page.keyboard.type(" #m");
    const offer = page.getByRole("status").filter({ hasText: "Add tag" });
    expect(await offer.count()).toBe(0);
    await page.keyboard.type("ethods");
    await offer.getByText("Add tag #methods?").waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "content-hashtag.png") });
    await offer.getByRole("button", { name: "Add" }).click();
    await expect.poll(async () => (await requestLog(e2e)).filter((e) => e.method === "POST" && e.path === "/v1/tags/assign" && e.status === 201).length, POLL).toBe(1);
    expect(await offer.count()).toBe(0);
    // The caret never left the text: typing goes on in the document.
    await page.keyboard.type("-2");
    await offer.getByText("Add tag #methods-2?").waitFor(POLL);
    await offer.getByRole("button", { name: "Dismiss suggestion" }).click();
    expect(await offer.count()).toBe(0);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".kestro-prose").textContent(), POLL).toContain("Notes. #methods-2");
  });
});

describe("draft wizard", () => {
  it("drafts from \"/draft\": an edited outline, then the sections written into the document", async () => {
    // A plan with drafts: five a month.
    const { page, stored } = await openDocument("<h1></h1><p></p>", 1280, { plan: "spark" });
    await page.locator(".kestro-prose p").first().click();
    await page.keyboard.type("/draft");
    await page.getByRole("listbox", { name: "Commands" }).waitFor(POLL);
    await page.keyboard.press("Enter");
    const form = page.getByTestId("draft-wizard-inline");
    await form.getByRole("heading", { name: "Generate a draft" }).waitFor(POLL);
    await expect.poll(() => form.getByTestId("draft-quota").textContent(), POLL).toBe("0 / 5 drafts this month");
    await form.getByLabel("What should the draft be about?").fill("How river deltas grow and shrink as the sea rises");
    // Well-cited work only: the little-cited paper and the preprint stay out of the draft.
    await form.getByLabel("Cited by").selectOption("20");
    if (shots) await page.screenshot({ path: path.join(shots, "draft-form.png") });
    await form.getByRole("button", { name: "Generate outline" }).click();

    const outline = page.getByTestId("draft-wizard-outline");
    await outline.waitFor(POLL);
    await outline.getByLabel("Section 2", { exact: true }).fill("Earlier studies of deltas");
    await outline.getByRole("button", { name: "Remove section" }).nth(3).click();
    if (shots) await page.screenshot({ path: path.join(shots, "draft-outline.png") });
    await outline.getByRole("button", { name: "Generate document" }).click();

    await page.getByRole("heading", { name: "Writing your draft" }).waitFor(POLL);
    // The server writes; the writer's keys do not land in the document meanwhile.
    expect(await page.locator(".kestro-prose").getAttribute("contenteditable")).toBe("false");
    // Out of the way while it writes, and back.
    await page.getByTestId("draft-wizard-inline").getByRole("button", { name: "Collapse", exact: true }).click();
    const pill = page.getByTestId("draft-progress-pill");
    await pill.waitFor(POLL);
    if (shots) await page.screenshot({ path: path.join(shots, "draft-pill.png") });
    expect(await page.evaluate(() => localStorage.getItem("kestro.draftProgress.compact"))).toBe("1");
    await pill.getByRole("button", { name: "Expand" }).click();
    await page.getByRole("heading", { name: "Writing your draft" }).waitFor(POLL);
    await page.locator(".kestro-prose h2", { hasText: "Discussion" }).waitFor({ timeout: 40_000 });
    await expect.poll(stored, POLL).toMatch(/<h2>Introduction<\/h2>.*<h2>Earlier studies of deltas<\/h2>.*<h2>Discussion<\/h2>/);
    expect(await stored()).not.toContain("Conclusion");
    const started = (await requestLog(e2e)).find((e) => e.method === "POST" && e.path === "/v1/drafts");
    expect((started?.body as { sourceSettings?: unknown } | undefined)?.sourceSettings).toMatchObject({ academic: true, minCitations: 20 });
    // The draft is written: the assistant opens beside it to go on from there.
    await page.getByTestId("cowriter-panel").waitFor(POLL);
    await page.locator(".kestro-prose[contenteditable=true]").waitFor(POLL);
    expect(await page.getByTestId("draft-wizard-inline").count()).toBe(0);
    if (shots) await page.screenshot({ path: path.join(shots, "draft-written.png") });
  });
});

describe("tables, formulas, footnotes and cross-references", () => {
  it('inserts a table from "/", typesets a formula and edits it in the equation editor', async () => {
    const { page, stored } = await openDocument("<h1>Paper</h1><p>Intro.</p>");
    await caretAfter(page, "Intro.");
    await page.keyboard.press("Enter");
    await page.keyboard.type("/tab");
    const menu = page.getByRole("listbox", { name: "Commands" });
    await menu.waitFor(POLL);
    expect(await menu.getByRole("option").first().getAttribute("data-slash-key")).toBe("table");
    if (shots) await page.screenshot({ path: path.join(shots, "content-slash-menu.png") });
    await page.keyboard.press("Enter");
    await expect.poll(stored, POLL).toMatch(/<table[\s\S]*<th[\s\S]*<\/table>/);

    // "/ai" presses the inline composer's keys: the composer opens.
    await caretAfter(page, "Intro.");
    await page.keyboard.type(" /ai");
    await page.keyboard.press("Enter");
    await page.getByTestId("inline-composer").waitFor(POLL);
    await page.keyboard.press("Escape");

    await caretAfter(page, "Intro.");
    await page.keyboard.type(" Energy is $E=mc^2$ here.");
    const formula = page.locator(".kestro-math-render .katex");
    await formula.waitFor(POLL);
    await expect.poll(stored, POLL).toContain("Energy is $E=mc^2$ here.");

    await page.locator(".kestro-math-render").click();
    const dialog = page.getByRole("dialog", { name: "Equation editor" });
    await dialog.waitFor(POLL);
    const field = dialog.locator("math-field");
    await field.waitFor(POLL);
    await page.waitForTimeout(200);
    if (shots) await page.screenshot({ path: path.join(shots, "content-equation-editor.png") });
    await field.evaluate((el: HTMLElement & { value: string }) => (el.value = "a$b"));
    await dialog.getByRole("button", { name: "Apply" }).click();
    await dialog.getByRole("alert").waitFor(POLL);
    await field.evaluate((el: HTMLElement & { value: string }) => (el.value = "E=mc^3"));
    await dialog.getByRole("button", { name: "Apply" }).click();
    await expect.poll(stored, POLL).toContain("Energy is $E=mc^3$ here.");
    expect(await dialog.count()).toBe(0);
  });

  it("makes a footnote from [^note] and keeps a cross-reference on its figure", async () => {
    const figure = (id: string, alt: string) =>
      `<figure data-document-image="" data-attachment-id="${id}" data-upload-state="ready" class="kestro-document-image" contenteditable="false"><img alt="${alt}" src="data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7" width="160" height="90" loading="lazy" decoding="async"><figcaption></figcaption></figure>`;
    const { page, stored } = await openDocument(`<h1>Paper</h1><p>Claim here.</p>${figure("fig-b", "Map")}<p>See </p>`);
    await caretAfter(page, "Claim here.");
    await page.keyboard.type("[^note]");
    await expect.poll(stored, POLL).toMatch(/<ol class="footnotes"><li id="fn:1" data-id="[^"]+"><p><\/p><\/li><\/ol>/);
    // A double-click on the reference jumps into its note.
    await page.locator("sup a.footnote-ref").dblclick();
    await page.keyboard.type("Source: field notes.");
    await expect.poll(stored, POLL).toContain("<p>Source: field notes.</p></li></ol>");

    await caretAfter(page, "See");
    await page.keyboard.type(" /ref");
    await page.keyboard.press("Enter");
    const picker = page.getByRole("listbox", { name: "Insert cross-reference" });
    await picker.waitFor(POLL);
    await picker.getByRole("option", { name: /Fig\. 1/ }).click();
    const xref = page.locator(".kestro-crossref");
    await expect.poll(() => xref.getAttribute("data-xref-label"), POLL).toBe("Fig. 1");
    await expect.poll(stored, POLL).toContain('data-target-id="img:fig-b"');

    // A second figure before the first renumbers the reference.
    await page.evaluate((html) => {
      const editor = (document.querySelector(".kestro-prose") as unknown as { editor?: { commands: { insertContentAt: (p: number, c: string) => void } } }).editor;
      editor?.commands.insertContentAt(0, html);
    }, figure("fig-a", "Site"));
    await expect.poll(() => xref.getAttribute("data-xref-label"), POLL).toBe("Fig. 2");
    if (shots) await page.screenshot({ path: path.join(shots, "content-footnote-xref.png") });
  });
});

describe("paged view", () => {
  it("lays the document out on numbered A4 pages and counts them", async () => {
    const body = Array.from({ length: 60 }, (_, i) => `<p>Paragraph ${i + 1} of a long chapter about rivers, sediment and the deltas they build over centuries.</p>`).join("");
    const { page } = await openDocument(`<h1>Paper</h1>${body}`);
    await page.getByRole("button", { name: "Page view" }).click();
    await page.locator(".kestro-editor--paged").waitFor(POLL);
    await expect.poll(() => page.locator(".kestro-page-gap").count(), POLL).toBeGreaterThan(1);
    const gaps = await page.locator(".kestro-page-gap-number").allTextContents();
    expect(gaps.slice(0, 2)).toEqual(["1", "2"]);
    const pages = await page.locator(".kc-status__item", { hasText: "Pages" }).textContent();
    expect(pages).toContain(String(gaps.length + 1));
    await page.locator(".kestro-page-gap").first().scrollIntoViewIfNeeded();
    if (shots) await page.screenshot({ path: path.join(shots, "content-paged.png") });
  });
});
