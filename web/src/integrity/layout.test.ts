import { describe, expect, it } from "vitest";
import { aiCheckKeys } from "./layout.ts";

describe("the AI check's default keys", () => {
  it.each([
    { where: "the desktop shell on Linux, where GTK takes Ctrl+Shift+U", desktop: true, agent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", keys: "Mod+Alt+U" },
    { where: "a browser on Linux", desktop: false, agent: "Mozilla/5.0 (X11; Linux x86_64) Chrome/130", keys: "Mod+Shift+U" },
    { where: "the desktop shell on macOS", desktop: true, agent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", keys: "Mod+Shift+U" },
  ])("in $where: $keys", ({ desktop, agent, keys }) => {
    expect(aiCheckKeys(desktop, agent)).toBe(keys);
  });
});
