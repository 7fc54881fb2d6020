import { describe, expect, it } from "vitest";
import { isTypingTarget } from "./typingTarget.ts";

function element(html: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = html;
  return host.firstElementChild as HTMLElement;
}

describe("is the writer typing", () => {
  it.each([
    ['<input type="text">', true],
    ['<input type="search">', true],
    ["<input>", true],
    ["<textarea></textarea>", true],
    ["<select></select>", true],
    ['<div contenteditable="true"></div>', true],
    ['<div contenteditable="true"><p><strong>in a paragraph</strong></p></div>', true],
    ['<div contenteditable="false"></div>', false],
    ['<input type="checkbox">', false],
    ['<input type="radio">', false],
    ['<input type="range">', false],
    ["<button></button>", false],
    ["<div></div>", false],
  ])("in %s: %s", (html, typing) => {
    const host = element(html);
    document.body.appendChild(host);
    const target = (host.querySelector("strong") as HTMLElement | null) ?? host;
    expect(isTypingTarget(target)).toBe(typing);
    host.remove();
  });

  it("not when the event comes from the window", () => {
    expect(isTypingTarget(window)).toBe(false);
  });
});
