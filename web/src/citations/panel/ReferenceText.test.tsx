import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { numberedByStyle, ReferenceText } from "./ReferenceText.tsx";

describe("a formatted reference on screen", () => {
  it("keeps its small markup, links http(s) addresses and DOIs, and runs nothing it carries", () => {
    const { container } = render(
      <p>
        <ReferenceText reference={'Lee, M. (2020). <i>Title</i>. <script>alert(1)</script><img src=x onerror="alert(2)"> https://doi.org/10.1/x. javascript:alert(3) 10.1016/j.x.2020 <a href="javascript:alert(4)">bad</a>'} />
      </p>,
    );
    expect(container.querySelector("i")?.textContent).toBe("Title");
    expect(container.querySelector("script, img")).toBeNull();
    const links = [...container.querySelectorAll("a")].map((a) => a.getAttribute("href"));
    expect(links).toEqual(["https://doi.org/10.1/x", "https://doi.org/10.1016/j.x.2020"]);
    expect(container.textContent).toContain("javascript:alert(3)");
  });

  it.each([
    [["1. Lee, M. & Park, S. Feedback literacy.", "2. Hyland, K. Teaching."], true],
    [["[1] M. Lee and S. Park, “Feedback literacy,”", "[2] K. Hyland, Teaching."], true],
    [["1 Lee M, Park S. Feedback literacy.", "2 Hyland K. Teaching."], true],
    [["Coxhead, A. (2016). Corpus approaches.", "Hyland, K. (2019). Teaching."], false],
    [["1. Lee, M.", "Hyland, K. (2019). Teaching."], false],
    [["2020. Annual report of the council."], false],
    [[], false],
  ])("shows its own numbers only when the style gives none: %j → %s", (entries, byStyle) => {
    expect(numberedByStyle(entries)).toBe(byStyle);
  });
});
