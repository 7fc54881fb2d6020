// The CSL processor's packages ship no types; the stand-in uses this much of them.
declare module "@citation-js/core" {
  export class Cite {
    constructor(data: unknown, options?: unknown);
    static async(data: unknown, options?: unknown): Promise<Cite>;
    data: unknown[];
    format(format: string, options?: Record<string, unknown>): string;
  }
  export const plugins: { config: { get(name: string): unknown } };
}
declare module "@citation-js/plugin-csl";
declare module "@citation-js/plugin-bibtex";
declare module "@citation-js/plugin-ris";
