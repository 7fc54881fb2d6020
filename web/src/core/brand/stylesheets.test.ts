// Checks over every stylesheet of the front end.
//
// Every custom property a stylesheet reads must be defined somewhere: by the theme
// (tokens.css, for both brands and themes) or by a rule of the same front end that
// sets it for its own elements (a button's --btn-bg). A name nobody defines silently
// falls back to its default colour, which is how a light-only text colour once ended
// up on the dark theme's near-black page.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const src = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

function filesUnder(dir: string, pattern: RegExp): string[] {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return filesUnder(full, pattern);
    return pattern.test(entry.name) ? [full] : [];
  });
}

const stylesheets = filesUnder(src, /\.css$/);
const scripts = filesUnder(src, /\.tsx?$/).filter((f) => !/\.test\.tsx?$/.test(f));
const withoutComments = (css: string) => css.replace(/\/\*[\s\S]*?\*\//g, "");

function defined(): Set<string> {
  const names = new Set<string>();
  for (const file of stylesheets) {
    for (const m of withoutComments(fs.readFileSync(file, "utf8")).matchAll(/(--[\w-]+)\s*:/g)) names.add(m[1]!);
  }
  // Properties the code sets on elements (`style.setProperty("--x", …)` or a style object key).
  for (const file of scripts) {
    for (const m of fs.readFileSync(file, "utf8").matchAll(/["'`](--[\w-]+)["'`]\s*[,:]/g)) names.add(m[1]!);
  }
  return names;
}

function read(): Array<{ file: string; name: string }> {
  const uses: Array<{ file: string; name: string }> = [];
  for (const file of [...stylesheets, ...scripts]) {
    const text = file.endsWith(".css") ? withoutComments(fs.readFileSync(file, "utf8")) : fs.readFileSync(file, "utf8");
    for (const m of text.matchAll(/var\(\s*(--[\w-]+)/g)) uses.push({ file: path.relative(src, file), name: m[1]! });
  }
  return uses;
}

describe("custom properties", () => {
  it("reads no custom property that neither the theme nor the front end defines", () => {
    const known = defined();
    expect(stylesheets.length).toBeGreaterThan(5);
    const undefinedUses = read()
      .filter((use) => !known.has(use.name))
      .map((use) => `${use.file}: ${use.name}`);
    expect(undefinedUses).toEqual([]);
  });

  it("gives every colour token of the light theme a dark value in both brands", () => {
    const tokens = withoutComments(fs.readFileSync(path.join(src, "core/brand/tokens.css"), "utf8"));
    const block = (selector: string) => {
      const start = tokens.indexOf(selector);
      expect(start, selector).toBeGreaterThanOrEqual(0);
      const body = tokens.slice(tokens.indexOf("{", start) + 1, tokens.indexOf("}", start));
      return new Set([...body.matchAll(/(--[\w-]+)\s*:\s*(#|rgb)/g)].map((m) => m[1]!));
    };
    const missing = (light: Set<string>, dark: Set<string>) => [...light].filter((name) => !dark.has(name));
    expect(missing(block(":root {"), block(':root[data-theme="dark"]'))).toEqual([]);
    expect(missing(block(':root[data-brand="vellumo"] {'), block(':root[data-brand="vellumo"][data-theme="dark"]'))).toEqual([]);
  });
});

describe("clipped text", () => {
  it("gives every rule that clips text to one line or a few a line height with room for stacked marks", () => {
    const offenders: string[] = [];
    for (const file of stylesheets) {
      const css = withoutComments(fs.readFileSync(file, "utf8"));
      for (const m of css.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
        const body = m[2]!;
        if (!/text-overflow:\s*ellipsis|-webkit-line-clamp/.test(body)) continue;
        // The line height is set on the rule itself, or by a font shorthand "size/line-height".
        if (/line-height:\s*(?!normal)/.test(body) || /\bfont:\s*[^;]*\/\s*[\d.]/.test(body)) continue;
        offenders.push(`${path.relative(src, file)}: ${m[1]!.trim()}`);
      }
    }
    expect(offenders).toEqual([]);
  });
});
