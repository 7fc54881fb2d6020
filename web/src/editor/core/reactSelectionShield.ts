// Before each commit, React notes the selection of the focused element so it can put it
// back if the commit moves focus; for an editable element it works that out by walking
// every node inside it and adding up their text. With the writer's caret in a long
// document, every store update anywhere in the app (the save state, the tab's unsaved
// mark, the status bar) walked the whole document first: milliseconds per update, on
// the keys that met one. ProseMirror keeps the editor's selection itself and puts it back
// when the editor regains focus, so React's copy is not needed: to script, the editor's
// root reads as "inherit" through `contentEditable`, which is what React asks. Editing
// follows the element's attribute, which stays as ProseMirror sets it.
export function hideSelectionFromReact(root: HTMLElement): void {
  const set = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "contentEditable")?.set;
  if (!set) return;
  Object.defineProperty(root, "contentEditable", {
    configurable: true,
    get: () => "inherit",
    set: (value: string) => set.call(root, value),
  });
}
