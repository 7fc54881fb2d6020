// Mounted once in the signed-in layout: makes the palette available to its controls
// and shortcut, and loads its code the first time it opens.
import { Suspense, lazy, useState } from "react";
import { commandPalette } from "../../core/ui/commandPalette.ts";
import { useDialogMounted } from "../../core/ui/dialogs.ts";

const CommandPalette = lazy(() => import("./CommandPalette.tsx"));

export function PaletteMount() {
  useDialogMounted(commandPalette);
  const open = commandPalette.store((s) => s.open);
  const [loaded, setLoaded] = useState(open);
  if (open && !loaded) setLoaded(true);
  if (!loaded) return null;
  return (
    <Suspense fallback={null}>
      <CommandPalette />
    </Suspense>
  );
}
