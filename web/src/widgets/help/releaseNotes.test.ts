import { describe, expect, it } from "vitest";
import { parseReleaseNote, releaseDate, releaseNoteHtml, releaseNotesFor, unreadReleaseNotes } from "./releaseNotes.ts";

const note = (version: string, date: string, extra = "", body = "") => `---\nversion: ${version}\ndate: ${date}\ntitle: T ${version}\nsummary: S\n${extra}---\n${body}`;

describe("release notes", () => {
  it("skips templates, reads Russian and emoji headings, and ignores other sections", () => {
    expect(parseReleaseNote("notes/_TEMPLATE.md", note("1.0.0", "2026-01-01"))).toBeNull();
    const parsed = parseReleaseNote(
      "1.2.0.md",
      note("1.2.0", "2026-02-01", "badge: new\n", "## Новые возможности\n- Первая\n* Вторая\n## Улучшения\n- Быстрее\n## Прочее\n- Не считается\n## 🐛 Fixes\n- Починено\n"),
    );
    expect(parsed?.body).toMatchObject({ features: ["Первая", "Вторая"], improvements: ["Быстрее"], fixes: ["Починено"] });
    expect(parsed?.badge).toBe("new");
    expect(parseReleaseNote("broken.md", "no front matter")).toBeNull();
  });

  it("keeps the current brand's entries (no products: the default brand), newest first, 1.10.0 before 1.9.0", () => {
    const files = {
      "a.md": note("1.9.0", "2026-03-01"),
      "b.md": note("1.10.0", "2026-03-01", "products: kestro, vellumo\n"),
      "c.md": note("2.0.0", "2026-04-01", "products:\n  - vellumo\n"),
      "d.md": note("1.8.0", "2026-02-01"),
    };
    expect(releaseNotesFor(files, "kestro", "kestro").map((n) => n.version)).toEqual(["1.10.0", "1.9.0", "1.8.0"]);
    expect(releaseNotesFor(files, "vellumo", "kestro").map((n) => n.version)).toEqual(["2.0.0", "1.10.0"]);
  });

  it("counts unread entries against the last-seen date", () => {
    const notes = releaseNotesFor({ "a.md": note("1.1.0", "2026-03-01"), "b.md": note("1.0.0", "2026-02-01") }, "kestro", "kestro");
    expect([unreadReleaseNotes([], null), unreadReleaseNotes(notes, null), unreadReleaseNotes(notes, "2026-02-01"), unreadReleaseNotes(notes, "2026-03-01")]).toEqual([0, 1, 1, 0]);
  });

  it("shows the date as the calendar day, west of UTC too", () => {
    // The test process runs in the machine's zone; the day must not move whatever it is.
    expect(releaseDate("2026-03-01", "en")).toBe("Mar 1, 2026");
  });

  it("renders the body by an allow-list: links only to http, https and mailto, raw HTML as text", () => {
    const html = releaseNoteHtml(
      '[site](https://kestro.ai) [bad](javascript:alert(1)) [mail](mailto:a@b.c)\n\n<iframe src="x"></iframe><style>p{}</style>\n\n<p style="color:red" onclick="x()">hi</p>',
    );
    const box = document.createElement("div");
    box.innerHTML = html;
    const links = [...box.querySelectorAll("a")];
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["https://kestro.ai", null, "mailto:a@b.c"]);
    expect(links[0]!.getAttribute("target")).toBe("_blank");
    expect(links[0]!.getAttribute("rel")).toContain("noopener");
    expect(box.querySelector("iframe, style, [style], [onclick]")).toBeNull();
    expect(box.textContent).toContain("<iframe");
  });
});
