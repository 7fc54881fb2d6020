import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { ReferenceText } from "./ReferenceText.tsx";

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
});
