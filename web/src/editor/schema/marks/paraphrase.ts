// Marks text that the paraphrase tool wrote, until the writer settles it.
import { Mark } from "@tiptap/core";

export const Paraphrase = Mark.create({
  name: "kestroParaphrase",
  inclusive: false,
  parseHTML() {
    return [{ tag: "span[data-kestro-paraphrase]" }];
  },
  renderHTML() {
    return ["span", { "data-kestro-paraphrase": "" }, 0];
  },
});
