import { afterEach, describe, expect, it, vi } from "vitest";
import { TextSelection, Plugin } from "@tiptap/pm/state";
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "../schema/index.ts";
import { LazyAcademicRendering, type Renderer } from "../rendering/lazyAcademicRendering.ts";
import { blockNeedsMath, findMathRuns, formulaAt } from "./mathRuns.ts";
import { createMathRenderPlugin } from "./mathDecorations.ts";
import { equationApplyResult } from "./EquationEditor.tsx";

let editor: Editor | null = null;
/** The editor announces itself after a tick; fetched chunks resolve after that. */
const settle = () => new Promise((r) => setTimeout(r, 5));
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function make(html: string, renderers: Renderer[]): Editor {
  const element = document.createElement("div");
  document.body.append(element);
  editor = new Editor({ element, extensions: createEditorExtensions({ extra: [LazyAcademicRendering.configure({ renderers })] }), content: html });
  return editor;
}

describe("formulas in text", () => {
  it.each([
    ["one formula", "so $E=mc^2$ holds", ["E=mc^2"]],
    ["two formulas", "$a$ and $b$", ["a", "b"]],
    ["double dollar is no formula", "costs $$ now", []],
    ["an unclosed sign", "price $5 only", []],
    ["a sign closing after $$", "$$x$", ["x"]],
  ])("%s", (_name, text, latex) => {
    expect(findMathRuns(text).map((r) => r.latex)).toEqual(latex);
  });

  it("finds the formula around a position, or the one ending there", () => {
    editor = make("<p>a $x$ b $y$</p>", []);
    const doc = editor.state.doc;
    expect(formulaAt(doc, 4)?.latex).toBe("x");
    expect(formulaAt(doc, 6)?.latex).toBe("x");
    expect(formulaAt(doc, 9)?.latex).toBe("y");
    expect(formulaAt(doc, 2)).toBeNull();
  });
});

describe("lazy rendering", () => {
  it("fetches the math chunk only once a formula appears, and gives up after two failed fetches", async () => {
    const load = vi.fn(() => Promise.reject(new Error("offline")));
    const e = make("<p>no math here</p>", [{ name: "math", needed: blockNeedsMath, load }]);
    await settle();
    e.commands.insertContent(" more words");
    expect(load).not.toHaveBeenCalled();
    e.commands.insertContent(" $x$");
    expect(load).toHaveBeenCalledTimes(1);
    await settle();
    e.commands.insertContent(" again");
    expect(load).toHaveBeenCalledTimes(2);
    await settle();
    e.commands.insertContent(" $y$");
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("loads the renderer for a document opened with a formula, once", async () => {
    let resolve!: (p: Plugin) => void;
    const load = vi.fn(() => new Promise<Plugin>((r) => (resolve = r)));
    const e = make("<p>$x$</p>", [{ name: "math", needed: blockNeedsMath, load }]);
    await settle();
    e.commands.insertContent("$y$");
    expect(load).toHaveBeenCalledTimes(1);
    resolve(createMathRenderPlugin());
    await settle();
    expect(e.view.dom.querySelector(".kestro-math-render .katex")).not.toBeNull();
  });
});

describe("typeset formulas", () => {
  const renderNow: Renderer = { name: "math", needed: blockNeedsMath, load: () => Promise.resolve(createMathRenderPlugin()) };

  it("shows KaTeX output, the source while the caret is inside, and the source of LaTeX KaTeX rejects", async () => {
    const e = make("<p>Energy $E=mc^2$ and $\\frac{1$ end</p>", [renderNow]);
    await settle();
    const rendered = () => [...e.view.dom.querySelectorAll(".kestro-math-render")].map((el) => el.getAttribute("data-latex"));
    expect(rendered()).toEqual(["E=mc^2"]);
    expect(e.view.dom.querySelectorAll(".kestro-math-source").length).toBe(1);

    e.view.dispatch(e.state.tr.setSelection(TextSelection.create(e.state.doc, 11)));
    expect(rendered()).toEqual([]);
    e.view.dispatch(e.state.tr.setSelection(TextSelection.create(e.state.doc, 1)));
    expect(rendered()).toEqual(["E=mc^2"]);
  });

  it("keeps formulas as plain text in the stored HTML", async () => {
    const e = make("<p>$x^2$</p>", [renderNow]);
    await settle();
    expect(e.getHTML()).toBe("<p>$x^2$</p>");
  });

  it("runs KaTeX with trust off: \\href shows no link", async () => {
    const e = make("<p>$\\href{javascript:alert(1)}{x}$</p>", [renderNow]);
    await settle();
    expect(e.view.dom.querySelector(".kestro-math-render a")).toBeNull();
  });
});

describe("equation Apply", () => {
  it.each([
    ["a formula", " x^2 ", { kind: "replace", text: "$x^2$" }],
    ["an empty value", "   ", { kind: "delete" }],
    ["a dollar sign", "a$b", { kind: "refused" }],
  ])("%s", (_name, value, result) => {
    expect(equationApplyResult(value)).toEqual(result);
  });
});
