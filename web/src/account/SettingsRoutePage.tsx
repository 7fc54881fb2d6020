// "/settings": opens the settings dialog on the section named by `tab` ("account" is
// General; an unknown tab opens the dialog as it is), then leaves for "/".
import { useEffect } from "react";
import { Navigate, useLocation } from "react-router";
import { openSettingsModal } from "./dialogs.ts";
import { sectionOfTabParameter } from "./settings/sections.ts";

export function SettingsRoutePage() {
  const { search } = useLocation();
  useEffect(() => {
    const section = sectionOfTabParameter(new URLSearchParams(search).get("tab"));
    openSettingsModal(section ?? "general");
  }, [search]);
  return <Navigate to="/" replace />;
}

export default SettingsRoutePage;
