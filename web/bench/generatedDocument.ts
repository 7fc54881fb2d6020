// The generated documents of the editor benchmarks: a title heading, then paragraphs
// of about 90 words with some bold and italic words and a section heading every 12
// paragraphs. The Chromium bench opens them in a bare editor page; the desktop writer
// bench seeds them into the stand-in and opens them in the real app.
const WORDS = "the of and to in language writers second research academic paper method results data analysis question clear argument evidence study shows that which".split(" ");

/**
 * `misspellEvery`: every n-th word is written "teh" instead, so the grammar check has
 * issues to underline throughout the text.
 */
export function generateDocument(words: number, title = "Generated benchmark document", misspellEvery = 0): string {
  let html = `<h1>${title}</h1>`;
  let left = words;
  let n = 0;
  while (left > 0) {
    n++;
    if (n % 12 === 0) html += `<h2>Section ${n / 12}</h2>`;
    const count = Math.min(left, 90);
    const parts: string[] = [];
    for (let i = 0; i < count; i++) {
      const w = misspellEvery > 0 && (i + n) % misspellEvery === 0 ? "teh" : WORDS[(i * 7 + n * 13) % WORDS.length]!;
      parts.push(i % 17 === 5 ? `<strong>${w}</strong>` : i % 23 === 3 ? `<em>${w}</em>` : w);
    }
    html += `<p>${parts.join(" ")}.</p>`;
    left -= count;
  }
  return html;
}
