// Two changes made to the same stored text: the writer's unsaved one (base -> local)
// and one stored elsewhere meanwhile (base -> remote). When they touch different parts
// of the text, the change from elsewhere can be applied to the writer's text as it
// stands, and nothing of either is replaced. Each side is taken as one replaced stretch
// (its first to its last difference from the base).
import type { Node as PMNode } from "@tiptap/pm/model";
import { ReplaceStep, type Step } from "@tiptap/pm/transform";

export interface Stretch {
  /** Where the change starts in the base, where it ends in the base and in the changed text. */
  from: number;
  toBase: number;
  toChanged: number;
}

/** The one stretch `changed` differs from `base` in (its first to its last difference); null when equal. */
export function changedStretch(base: PMNode, changed: PMNode): Stretch | null {
  const from = base.content.findDiffStart(changed.content);
  if (from === null) return null;
  const end = base.content.findDiffEnd(changed.content)!;
  let toBase = end.a;
  let toChanged = end.b;
  // Repeated text can make the ends overlap the start: move them past it.
  const overlap = from - Math.min(toBase, toChanged);
  if (overlap > 0) {
    toBase += overlap;
    toChanged += overlap;
  }
  return { from, toBase, toChanged };
}

/**
 * The step that turns `local` into local-plus-remote, or null when the two changes
 * touch or overlap (or there is no remote change): then only one can win.
 */
export function remoteChangeOnto(base: PMNode, local: PMNode, remote: PMNode): Step | null {
  const mine = changedStretch(base, local);
  const theirs = changedStretch(base, remote);
  if (!theirs) return null;
  const remoteStep = new ReplaceStep(theirs.from, theirs.toBase, remote.slice(theirs.from, theirs.toChanged));
  if (!mine) return remoteStep;
  // Strictly apart: text typed right at the edge of the other change is a conflict.
  if (!(mine.toBase < theirs.from || theirs.toBase < mine.from)) return null;
  const localStep = new ReplaceStep(mine.from, mine.toBase, local.slice(mine.from, mine.toChanged));
  const mapped = remoteStep.map(localStep.getMap());
  if (!mapped) return null;
  const applied = mapped.apply(local);
  return applied.failed || !applied.doc ? null : mapped;
}
