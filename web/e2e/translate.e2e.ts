// Translation as a Spanish-speaking writer of English meets it: select a passage,
// Ctrl+Shift+E, pick a variant; save and delete glossary terms; type Spanish words and
// sentences into an English text and see them translated in place.
import path from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { control, installSession, POLL, requestLog, seedUserSession, selectProseText, startE2E, type E2E } from "./harness.ts";

const shots = process.env.KESTRO_SCREENSHOTS;
let e2e: E2E;
beforeAll(async () => {
  e2e = await startE2E();
});
afterAll(() => e2e.close());
beforeEach(() => control(e2e, "/__control/reset", {}));

async function openDocument(content: string, profile: Record<string, unknown> = {}, prepare?: (page: Page) => Promise<void>) {
  const { email, session } = await seedUserSession(e2e.baseUrl, { nativeLanguage: "es", targetLanguage: "en", occupation: "student", ...profile });
  const seeded = (await (await control(e2e, "/__control/documents/seed", { email, documents: [{ title: "Essay", content }] })).json()) as {
    documents: Array<{ id: string }>;
  };
  const id = seeded.documents[0]!.id;
  const page = await (await e2e.newContext()).newPage();
  await page.setViewportSize({ width: 1700, height: 900 });
  if (prepare) await prepare(page);
  await installSession(page, e2e.baseUrl, session);
  await page.goto(`${e2e.baseUrl}/documents/${id}`);
  await page.locator(".kestro-prose[contenteditable=true]").waitFor();
  return { id, page, email };
}

const translateCalls = async () =>
  (await requestLog(e2e)).filter((e) => e.method === "POST" && e.path === "/v1/translate").map((e) => e.body as Record<string, unknown>);
const panel = (page: Page) => page.locator("[data-translate-panel]");

const selectText = selectProseText;

describe("translate panel", () => {
  it("translates a selected Spanish phrase es → en with Ctrl+Shift+E; Use proposes the variant in place", async () => {
    const { page } = await openDocument("<p>Intro line. Hola mundo</p>");
    await page.locator(".kestro-prose").click();
    await selectText(page, "Hola mundo");
    await page.keyboard.press("Control+Shift+E");
    await panel(page).waitFor();
    const variant = panel(page).locator('[data-translate-variant="Hello world"]');
    await variant.waitFor();
    expect(await translateCalls()).toEqual([
      expect.objectContaining({ text: "Hola mundo", source_language: "es", target_language: "en", request_type: "phrase", include_reverse_check: true, variants: 1 }),
    ]);
    await expect(panel(page).locator("[data-translate-reverse]").getAttribute("data-translate-reverse")).resolves.toBe("match");
    if (shots) await page.screenshot({ path: path.join(shots, "translate-panel.png") });
    await variant.getByRole("button", { name: "Use" }).click();
    // Proposed in place for the writer to accept: the old words struck, the new ones shown.
    await expect.poll(() => page.locator(".kestro-prose .cw-added").allTextContents()).toEqual(["Hello world"]);
  });

  it("does nothing on Use after the source sentence was edited", async () => {
    const { page } = await openDocument("<p>Intro line. Hola mundo</p>");
    await page.locator(".kestro-prose").click();
    await selectText(page, "Hola mundo");
    await page.keyboard.press("Control+Shift+E");
    const variant = panel(page).locator('[data-translate-variant="Hello world"]');
    await variant.waitFor();
    const box = (await page.locator(".kestro-prose p").boundingBox())!;
    await page.mouse.click(box.x + box.width - 2, box.y + box.height / 2);
    await page.keyboard.press("End");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("x");
    await variant.getByRole("button", { name: "Use" }).click();
    await page.waitForTimeout(300);
    await expect(page.locator(".kestro-prose .cw-added").count()).resolves.toBe(0);
    await expect(page.locator(".kestro-prose").innerText()).resolves.toContain("Hola mundx");
  });

  it("refuses 2,001 characters with one too-long notice and sends nothing; the key then translates a short passage in the open panel", async () => {
    const long = "palabra ".repeat(300).slice(0, 2001);
    const { page } = await openDocument(`<p>${long}</p><p>Hola mundo</p>`);
    // The click lands on the long Spanish passage, which the translator marks: that alone
    // hands it to the panel and refuses it. The key right after refuses the same again.
    await page.locator(".kestro-prose p").first().click();
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Control+Shift+E");

    const notices = page.getByText("Fragment is too long");
    await notices.first().waitFor();
    await panel(page).waitFor();
    await page.waitForTimeout(300);
    expect(await notices.count()).toBe(1);
    // Inline translation may translate the short sentence before the caret; the selected
    // fragment itself is never sent.
    expect((await translateCalls()).filter((c) => String(c.text).length > 2000)).toEqual([]);

    await selectText(page, "Hola mundo");
    await page.keyboard.press("Control+Shift+E");
    await panel(page).locator('[data-translate-variant="Hello world"]').waitFor();
    expect(await notices.count()).toBe(1);
  });

  it("says plainly when the stand-in has no dictionary for French", async () => {
    const { page } = await openDocument("<p>Bonjour tout le monde</p>", { nativeLanguage: "fr" });
    await page.locator(".kestro-prose").click();
    await selectText(page, "Bonjour tout le monde");
    await page.keyboard.press("Control+Shift+E");
    await panel(page).getByText("No stand-in dictionary for fr → en").waitFor();
  });
});

describe("from the translator to practice and settings", () => {
  it("saves a translated word to the vocabulary with the English word as the answer to type", async () => {
    await control(e2e, "/__control/flags", { modules: { vocabulary: "on" } });
    const { page, id } = await openDocument("<p>Mi casa es grande.</p>");
    await page.locator(".kestro-prose").click();
    await selectText(page, "casa");
    await page.keyboard.press("Control+Shift+E");
    const chip = panel(page).locator('[data-translate-variant="house"]');
    await chip.getByRole("button", { name: "Add to vocabulary" }).click();
    await page.getByText("Added to practice: casa").waitFor();
    const saves = (await requestLog(e2e)).filter((e) => e.method === "POST" && e.path === "/v1/me/vocab/save");
    expect(saves.map((e) => [e.body, e.status])).toEqual([
      [
        expect.objectContaining({ sourceText: "casa", sourceLang: "es", targetLang: "en", mode: "word", translation: "house", recallTarget: "house", documentId: id }),
        200,
      ],
    ]);
  });

  it("a writer who picks 'Replace at once' in settings gets typed words replaced", async () => {
    const { page } = await openDocument("<p>I live in a </p>");
    await page.getByRole("button", { name: "Account" }).click();
    await page.getByRole("menuitem", { name: /Settings/ }).click();
    const settings = page.getByRole("dialog", { name: "Settings" });
    await settings.getByRole("radio", { name: "Replace at once" }).click();
    if (shots) await page.screenshot({ path: path.join(shots, "translate-settings.png") });
    await page.keyboard.press("Escape");
    await settings.waitFor({ state: "hidden" });
    await page.locator(".kestro-prose p").click();
    await page.keyboard.press("End");
    await page.keyboard.type("casa ");
    await expect.poll(() => page.locator(".kestro-prose").innerText()).toBe("I live in a house ");
  });
});

describe("glossary", () => {
  it("looks a word up 450 ms after typing, saves a variant and deletes the term after confirming", async () => {
    const { page } = await openDocument("<p>Text.</p>");
    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Translate" }).click();
    await panel(page).getByRole("tab", { name: /Glossary/ }).click();
    const search = panel(page).getByRole("textbox", { name: "Search or add a word" });
    await search.fill("perro");
    const card = panel(page).locator("[data-glossary-variants]");
    await card.waitFor();
    const lookups = await translateCalls();
    expect(lookups).toEqual([expect.objectContaining({ text: "perro", request_type: "word", variants: 20, target_language: "en" })]);
    // Two words, or a word already saved, are not looked up.
    await card.locator('[data-translate-variant="hound"]').getByRole("button", { name: "Add to glossary" }).click();
    await panel(page).locator("tr[data-glossary-entry]").waitFor();
    await expect(panel(page).locator("tr[data-glossary-entry]").innerText()).resolves.toMatch(/perro\s+hound\s+es→en/);
    await search.fill("perro");
    await search.fill("el perro");
    await page.waitForTimeout(900);
    expect(await translateCalls()).toHaveLength(1);
    await search.fill("");
    await panel(page).getByRole("button", { name: "Delete" }).click();
    const dialog = page.getByRole("alertdialog");
    await dialog.getByText("This removes “perro” from your glossary.", { exact: false }).waitFor();
    await dialog.getByRole("button", { name: "Delete" }).click();
    await panel(page).getByText("No glossary terms yet.").waitFor();
  });

  it("deletes an entry whose id holds a slash", async () => {
    const { page, email } = await openDocument("<p>Text.</p>");
    await control(e2e, "/__control/translate/glossary", { email, entry: { id: "import/42", sourceText: "gato", preferredTranslation: "cat" } });
    await page.getByRole("navigation", { name: "Tools" }).getByRole("button", { name: "Translate" }).click();
    await panel(page).getByRole("tab", { name: /Glossary/ }).click();
    await panel(page).locator('tr[data-glossary-entry="import/42"]').waitFor();
    await panel(page).getByRole("button", { name: "Delete" }).click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    await panel(page).getByText("No glossary terms yet.").waitFor();
    const deletes = (await requestLog(e2e)).filter((e) => e.method === "DELETE");
    expect(deletes.map((e) => [e.path, e.status])).toEqual([["/v1/translate/glossary/import%2F42", 200]]);
  });
});

const card = (page: Page, kind: string) => page.locator(`[data-translate-card="${kind}"]`);

// Spanish leans on the bilingual word lists to know "casa" is Spanish; Russian is known by its script.
const WRITERS = [
  {
    native: "es",
    word: "casa",
    candidates: ["a house", "home", "household"],
    second: "home",
    first: "house",
    sentence: "es una casa muy bonita",
    translation: "It is a very pretty house",
    back: "casa",
  },
  {
    native: "ru",
    word: "дом",
    candidates: ["a house", "home", "building"],
    second: "home",
    first: "house",
    sentence: "это очень красивый дом",
    translation: "This is a very beautiful house",
    back: "дом",
  },
] as const;

describe.each(WRITERS)("inline translation for a writer whose native language is $native", (w) => {
  it(`typing ${w.word} and a space shows three English candidates; Down and Enter put the second in place`, async () => {
    const { page } = await openDocument("<p>I live in a </p>", { nativeLanguage: w.native }, (p) => p.clock.install());
    await page.locator(".kestro-prose p").click();
    await page.keyboard.press("End");
    await page.keyboard.type(`${w.word} `);
    await expect.poll(() => card(page, "word").locator("button[role=option]").allTextContents()).toEqual(w.candidates);
    expect((await translateCalls()).at(-1)).toMatchObject({ text: w.word, source_language: w.native, target_language: "en", request_type: "word", variants: 3 });
    if (shots) await page.screenshot({ path: path.join(shots, `translate-inline-word-${w.native}.png`) });
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".kestro-prose").innerText()).toBe(`I live in a ${w.second} `);
  });

  it("with the replace behaviour auto, the word is replaced at once", async () => {
    const { page } = await openDocument("<p>I live in a </p>", { nativeLanguage: w.native }, async (p) => {
      await p.addInitScript(() => localStorage.setItem("kestro-ui", JSON.stringify({ state: { translatorReplaceBehavior: "auto" }, version: 1 })));
    });
    await page.locator(".kestro-prose p").click();
    await page.keyboard.press("End");
    await page.keyboard.type(`${w.word} `);
    await expect.poll(() => page.locator(".kestro-prose").innerText()).toBe(`I live in a ${w.first} `);
  });

  it("translates a native sentence 1,200 ms after the last key, Enter replaces it; a period translates at once and it dims after 5 s", async () => {
    const { page } = await openDocument("<p>The house is big. </p>", { nativeLanguage: w.native }, (p) => p.clock.install());
    await page.locator(".kestro-prose p").click();
    await page.keyboard.press("End");
    // Page time stands still while the keys go in, however busy the machine is.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    await page.keyboard.type(w.sentence);
    await page.clock.runFor(1000);
    expect((await translateCalls()).filter((c) => c.request_type === "sentence")).toEqual([]);
    await page.clock.runFor(300);
    await expect.poll(() => card(page, "sentence").innerText()).toBe(w.translation);
    expect((await translateCalls()).filter((c) => c.request_type === "sentence")).toEqual([
      expect.objectContaining({ text: w.sentence, source_language: w.native, target_language: "en", include_reverse_check: true, variants: 1 }),
    ]);
    if (shots) await page.screenshot({ path: path.join(shots, `translate-inline-sentence-${w.native}.png`) });
    await page.keyboard.press("Enter");
    await expect.poll(() => page.locator(".kestro-prose").innerText()).toBe(`The house is big. ${w.translation}`);

    await page.keyboard.type(`. ${w.sentence}.`);
    await expect.poll(() => card(page, "sentence").count()).toBe(1);
    await page.clock.runFor(5100);
    await expect.poll(() => card(page, "sentence").count()).toBe(0);
    await expect(page.locator('.kestro-prose [data-kestro-translate-id="translate-native"]').getAttribute("class")).resolves.toContain("dimmed");
  });

  it("editing the sentence before Enter cancels instead of replacing", async () => {
    const { page } = await openDocument("<p>Intro. </p>", { nativeLanguage: w.native }, (p) => p.clock.install());
    await page.locator(".kestro-prose p").click();
    await page.keyboard.press("End");
    await page.keyboard.type(`${w.sentence}.`);
    await card(page, "sentence").waitFor();
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Enter");
    await expect(page.locator(".kestro-prose").innerText()).resolves.not.toContain(w.translation);
  });

  it("a plain hover over an English word shows nothing; with Shift a card opens at once", async () => {
    const { page } = await openDocument("<p>The house is big.</p>", { nativeLanguage: w.native });
    // The pointer comes to rest on the word once the editor's translation cards are there.
    await page.locator(".kestro-prose[data-inline-translation=on]").waitFor(POLL);
    const box = await page.evaluate(() => {
      const text = document.querySelector(".kestro-prose p")!.firstChild!;
      const range = document.createRange();
      range.setStart(text, 5);
      range.setEnd(text, 9);
      const r = range.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    await page.mouse.move(box.x, box.y);
    // Well past the hover delay: a plain hover over the writer's target language stays quiet.
    await page.waitForTimeout(1000);
    await expect(card(page, "hover").count()).resolves.toBe(0);
    await page.keyboard.down("Shift");
    await expect.poll(() => card(page, "hover").locator("button[role=option]").first().innerText()).toBe(w.back);
    if (shots) await page.screenshot({ path: path.join(shots, `translate-inline-hover-${w.native}.png`) });
    await page.keyboard.up("Shift");
    await expect.poll(() => card(page, "hover").count()).toBe(0);
  });
});
