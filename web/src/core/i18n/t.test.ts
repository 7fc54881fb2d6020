import { describe, expect, it } from "vitest";
import { interpolate, t } from "./t.ts";

describe("catalogue lookup", () => {
  it("fills {{name}} placeholders and leaves unknown ones", () => {
    expect(interpolate("Hello {{name}}, {{ count }} new", { name: "Ana", count: 3 })).toBe("Hello Ana, 3 new");
    expect(interpolate("Hello {{who}}", { name: "Ana" })).toBe("Hello {{who}}");
  });
  it("answers the key itself when no catalogue has it", () => {
    expect(t("app.name")).toBe("Kestro");
    expect(t("nowhere.key")).toBe("nowhere.key");
  });
});
