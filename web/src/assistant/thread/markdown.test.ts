import { describe, expect, it } from "vitest";
import { answerHtml } from "./markdown.ts";

const dom = (md: string) => {
  const div = document.createElement("div");
  div.innerHTML = answerHtml(md, "Image");
  return div;
};

describe("answer Markdown", () => {
  it("renders tables, task lists and strikethrough", () => {
    const div = dom("| a | b |\n|---|---|\n| 1 | 2 |\n\n- [x] done\n- [ ] open\n\n~~gone~~");
    expect(div.querySelectorAll("td")).toHaveLength(2);
    expect(div.querySelectorAll("input[type=checkbox]")).toHaveLength(2);
    expect(div.querySelector("del")?.textContent).toBe("gone");
  });

  it.each([
    ["an http image becomes a link with its alt text", "![chart](https://x.org/c.png)", "a", "chart", "https://x.org/c.png"],
    ["an image without alt text is labelled Image", "![](https://x.org/c.png)", "a", "Image", "https://x.org/c.png"],
    ["a data image leaves only its alt text", "![pic](data:image/png;base64,AAAA)", null, "pic", null],
    ["a javascript link is plain text", "[click](javascript:alert(1))", null, "click", null],
    ["raw HTML is shown as text", "<img src=x onerror=alert(1)>", null, "<img src=x onerror=alert(1)>", null],
  ])("%s", (_name, md, tag, text, href) => {
    const div = dom(md);
    expect(div.querySelector("img")).toBeNull();
    expect(div.textContent?.trim()).toBe(text);
    if (tag) {
      const a = div.querySelector("a")!;
      expect(a.getAttribute("href")).toBe(href);
      expect(a.getAttribute("target")).toBe("_blank");
      expect(a.getAttribute("rel")).toBe("noopener noreferrer");
    } else {
      expect(div.querySelector("a")).toBeNull();
    }
  });
});
