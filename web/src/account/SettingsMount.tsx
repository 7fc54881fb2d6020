// Mounted once in the signed-in layout: makes the settings dialog available and loads
// its code the first time it opens.
import { Suspense, lazy, useState } from "react";
import { useDialogMounted } from "../core/ui/dialogs.ts";
import { settingsDialog } from "./dialogs.ts";

const SettingsModal = lazy(() => import("./settings/SettingsModal.tsx"));

export function SettingsMount() {
  useDialogMounted(settingsDialog);
  const open = settingsDialog.store((s) => s.open);
  const [loaded, setLoaded] = useState(open);
  if (open && !loaded) setLoaded(true);
  if (!loaded) return null;
  return (
    <Suspense fallback={null}>
      <SettingsModal />
    </Suspense>
  );
}
