import { beforeAll, describe, expect, it } from "vitest";
import { loadSanitizer, sanitizePastedHtml } from "./sanitizePaste.ts";
import { copyReport, createCopyThrottle, followableHref, pastedWordCount } from "./clipboardAids.ts";

describe("pasted HTML before the cleaner has loaded", () => {
  it.each([
    ["keeps only the text, escaped", '<p>a &lt;b&gt;</p><img src=x onerror="x()"><script>y()</script>', "<p>a &lt;b&gt;</p>"],
    // A paste in the first moments after a document opens must not run paragraphs together.
    ["keeps each paragraph", "<p>First one.</p><p>Second one.</p>", "<p>First one.</p><p>Second one.</p>"],
    ["keeps headings, list items and line breaks", "<h2>Title</h2><ul><li>one</li><li>two</li></ul><div>a<br>b</div>", "<p>Title</p><p>one</p><p>two</p><p>a<br>b</p>"],
    ["folds source whitespace", "<p>\n  spaced\n  out  </p>\n\n<p>next</p>", "<p>spaced out</p><p>next</p>"],
    ["keeps inline text in one paragraph", "<span>in</span><b>line</b> text", "<p>inline text</p>"],
  ])("%s", (_name, html, text) => {
    expect(sanitizePastedHtml(html)).toBe(text);
  });
});

describe("pasted HTML", () => {
  beforeAll(() => loadSanitizer());

  it.each([
    ["a script", "<p>ok</p><script>window.__pwned = 1</script>", "<p>ok</p>"],
    ["an event handler", '<p onclick="x()">ok</p><img src="https://x.test/a.png" onerror="x()">', '<p>ok</p><img src="https://x.test/a.png">'],
    ["a javascript: link", '<a href="javascript:alert(1)">link</a>', "<a>link</a>"],
    ["a hidden scheme", '<a href="java&#9;script:alert(1)">link</a>', "<a>link</a>"],
    ["a frame", '<p>a</p><iframe src="https://evil.test"></iframe>', "<p>a</p>"],
    ["an SVG with script", "<svg><script>x()</script><circle r='1'/></svg><p>b</p>", "<p>b</p>"],
    ["an object", '<object data="https://x.test/x.swf"></object><p>c</p>', "<p>c</p>"],
    ["a data: picture", '<img src="data:image/png;base64,AAAA">', "<img>"],
    ["links worth keeping", '<a href="https://a.test">w</a> <a href="mailto:x@y.test">m</a> <a href="#fn:1">1</a>', '<a href="https://a.test">w</a> <a href="mailto:x@y.test">m</a> <a href="#fn:1">1</a>'],
    ["styles that carry bold", '<b style="font-weight:normal"><span style="font-weight:700">bold</span></b>', '<b style="font-weight:normal"><span style="font-weight:700">bold</span></b>'],
  ])("%s", (_name, html, clean) => {
    expect(sanitizePastedHtml(html)).toBe(clean);
  });
});

describe("clipboard reports", () => {
  it("counts pasted words by whitespace", () => {
    expect([pastedWordCount(""), pastedWordCount("  one two\nthree "), pastedWordCount("a\tb")]).toEqual([0, 3, 2]);
  });

  it("reports the share of the document a copy takes", () => {
    expect(copyReport(50, 100)).toEqual({ words: 50, doc_words: 100, share_pct: 50, whole: false });
    expect(copyReport(95, 100).whole).toBe(true);
    expect(copyReport(120, 100).share_pct).toBe(100);
    expect(copyReport(3, 0).share_pct).toBe(0);
  });

  it("reports one copy per document within ten seconds", () => {
    let now = 0;
    const allowed = createCopyThrottle(() => now);
    expect([allowed("a"), allowed("a"), allowed("b")]).toEqual([true, false, true]);
    now = 10_000;
    expect(allowed("a")).toBe(true);
  });

  it.each([
    ["https://example.com/x", "https://example.com/x"],
    ["mailto:a@b.test", "mailto:a@b.test"],
    ["/relative", "http://app.test/relative"],
    ["javascript:alert(1)", null],
    ["data:text/html,x", null],
  ])("a Command-click on %s opens %s", (href, url) => {
    expect(followableHref(href, "http://app.test/documents/1")).toBe(url);
  });
});
