import { mergeAttributes } from "@tiptap/core";

type Attributes = Record<string, unknown>;

/**
 * Attribute merge for everything our nodes and marks write: later objects win,
 * classes and styles are combined, empty arguments are skipped. The result is
 * always a plain object, so rendered attributes never pick up properties from an
 * unexpected prototype.
 */
export function safeMergeAttributes(...objects: Array<Attributes | null | undefined>): Record<string, unknown> {
  const given = objects.filter((o): o is Attributes => !!o && typeof o === "object" && Object.keys(o).length > 0);
  const plain = given.map((o) => (Object.getPrototypeOf(o) === Object.prototype ? o : { ...o }));
  const merged = plain.length === 0 ? {} : mergeAttributes(...plain);
  const result: Record<string, unknown> = {};
  for (const key of Object.keys(merged)) result[key] = merged[key];
  return result;
}
