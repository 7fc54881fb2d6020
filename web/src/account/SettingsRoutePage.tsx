// "/settings": opens the settings dialog on the section named by `tab` ("account" is
// General; an unknown tab opens the dialog as it is), then leaves for "/".
import { useEffect } from "react";
import { Navigate, useLocation } from "react-router";
import { openSettingsModal } from "./dialogs.ts";
import { sectionOfTabParameter } from "./settings/sections.ts";
import { handleMendeleyReturn } from "../citations/index.ts";

export function SettingsRoutePage() {
  const { search } = useLocation();
  useEffect(() => {
    const params = new URLSearchParams(search);
    const section = sectionOfTabParameter(params.get("tab"));
    openSettingsModal(section ?? "general");
    handleMendeleyReturn(params);
  }, [search]);
  return <Navigate to="/" replace />;
}

export default SettingsRoutePage;
