// Suggesting mode's parts of the editor chrome: the status bar switch and the controls
// on the editing surface. Registered once, when the document editor is first loaded.
import { registerStatusBarItem, registerSurfaceItem } from "../chrome/chromeSlots.ts";
import { SuggestingToggle } from "./SuggestingToggle.tsx";
import { TrackChangesControls } from "./TrackChangesControls.tsx";

let registered = false;

export function registerTrackChangesChrome(): void {
  if (registered) return;
  registered = true;
  registerStatusBarItem({ id: "suggesting", order: 90, Component: SuggestingToggle });
  registerSurfaceItem({ id: "track-changes", Component: TrackChangesControls });
}
