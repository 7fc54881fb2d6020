// The bilingual fragment detector. Its word lists are large, so the detector loads as its
// own chunk the first time a tool needs it; only the types come in with this module.
export type { DetectInput, Evidence, FragmentRun, NoRunReason } from "./detector.ts";

export type BilingualDetector = typeof import("./detector.ts");

let loading: Promise<BilingualDetector> | null = null;

export function loadDetector(): Promise<BilingualDetector> {
  loading ??= import("./detector.ts").catch((error: unknown) => {
    // A failed chunk load (a deploy while the page was open) may succeed on the next try.
    loading = null;
    throw error;
  });
  return loading;
}
