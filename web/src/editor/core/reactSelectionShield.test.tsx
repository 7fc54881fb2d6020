import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { useState } from "react";
import { act, render } from "@testing-library/react";
import { Editor } from "@tiptap/core";
import { createEditorExtensions } from "../schema/index.ts";
import { hideSelectionFromReact } from "./reactSelectionShield.ts";

// The test DOM has no `contentEditable` and no layout; a browser answers the first from
// the attribute, and the editor asks the second to scroll its caret into view.
const noRects = () => Object.assign([], { item: () => null }) as unknown as DOMRectList;
beforeAll(() => {
  Element.prototype.getClientRects ??= noRects;
  Range.prototype.getClientRects ??= noRects;
  Range.prototype.getBoundingClientRect ??= () => new DOMRect();
  Object.defineProperty(HTMLElement.prototype, "contentEditable", {
    configurable: true,
    get(this: HTMLElement) {
      const value = this.getAttribute("contenteditable");
      return value === "" || value === "true" ? "true" : value === "false" ? "false" : "inherit";
    },
    set(this: HTMLElement, value: string) {
      this.setAttribute("contenteditable", value);
    },
  });
});
afterAll(() => {
  delete (HTMLElement.prototype as { contentEditable?: string }).contentEditable;
});

describe("the editor's root hidden from React's selection bookkeeping", () => {
  it("stays editable, takes typing, and keeps its caret through React commits", async () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const editor = new Editor({ element: host, extensions: createEditorExtensions(), content: "<p>one two three</p>" + "<p>more words</p>".repeat(200) });
    const dom = editor.view.dom;
    hideSelectionFromReact(dom);
    expect(dom.getAttribute("contenteditable")).toBe("true");
    // What React reads to decide whether to walk the element's text.
    expect(dom.contentEditable).toBe("inherit");
    editor.setEditable(false);
    expect(dom.getAttribute("contenteditable")).toBe("false");
    editor.setEditable(true);
    expect(dom.getAttribute("contenteditable")).toBe("true");

    let bump: () => void = () => {};
    function StatusBar() {
      const [n, setN] = useState(0);
      bump = () => setN((x) => x + 1);
      return <span>{n} saves</span>;
    }
    const app = render(<StatusBar />);
    // The test DOM only focuses elements with a tab stop.
    dom.tabIndex = 0;
    editor.commands.setTextSelection(5);
    dom.focus();
    expect(document.activeElement).toBe(dom);
    // Commits while the caret is in the editor do not walk the document's 201 paragraphs
    // (a walk reads every text node's value on each commit).
    const nodeValue = Object.getOwnPropertyDescriptor(Node.prototype, "nodeValue")!;
    let reads = 0;
    Object.defineProperty(Node.prototype, "nodeValue", { ...nodeValue, get() { if (dom.contains(this)) reads++; return nodeValue.get!.call(this); } });
    try {
      for (let i = 0; i < 3; i++) await act(async () => bump());
    } finally {
      Object.defineProperty(Node.prototype, "nodeValue", nodeValue);
    }
    expect(reads).toBeLessThan(50);
    editor.commands.insertContent("x");
    expect(editor.state.selection.from).toBe(6);
    expect(editor.state.doc.firstChild!.textContent).toBe("one xtwo three");
    expect(app.container.textContent).toBe("3 saves");
    app.unmount();
    editor.destroy();
  });
});
