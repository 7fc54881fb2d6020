// The page event that opens the equation editor on a formula's range.
export const EQUATION_EDITOR_OPEN = "kestro:equation-editor-open";

export interface EquationTarget {
  from: number;
  to: number;
  latex: string;
}

export function openEquationEditor(target: EquationTarget): void {
  window.dispatchEvent(new CustomEvent<EquationTarget>(EQUATION_EDITOR_OPEN, { detail: target }));
}
