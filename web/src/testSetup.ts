// Unit tests run on busy 2-core machines too: a render that waits for a debounce and
// a lazy chunk can take longer than testing-library's default second to appear.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 5_000 });

// Editors a test file leaves alive are destroyed when the file ends: a live editor's DOM
// observer would otherwise fire after the test environment is gone.
import { afterAll } from "vitest";
import { Editor } from "@tiptap/core";

const liveEditors = new Set<Editor>();
const editorPrototype = Editor.prototype as unknown as { createView(element: unknown): void };
const createView = editorPrototype.createView;
editorPrototype.createView = function (this: Editor, element: unknown) {
  liveEditors.add(this);
  return createView.call(this, element);
};
afterAll(() => {
  for (const editor of liveEditors) if (!editor.isDestroyed) editor.destroy();
  liveEditors.clear();
});
