// Mounted once in the signed-in layout: makes the palette available to its controls
// and shortcut, and loads its code the first time it opens.
import { Suspense, lazy, useEffect, useState } from "react";
import { commandPalette } from "../../core/ui/commandPalette.ts";
import { useDialogMounted } from "../../core/ui/dialogs.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { treatAsMyLanguage } from "../../language/index.ts";
import { providePaletteCommandTarget } from "./paletteCommands.ts";

const CommandPalette = lazy(() => import("./CommandPalette.tsx"));

export function PaletteMount() {
  useDialogMounted(commandPalette);
  // The bilingual autocomplete reads this mark; the command gives it to the open editor.
  useEffect(() => providePaletteCommandTarget("treat_as_my_language", () => void treatAsMyLanguage(editorStore.getState().editorInstance)), []);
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
