// What a view inside the workspace knows of its place: whether it is on screen now
// (a mounted tab may be hidden behind another and must not claim the page's surface).
import { createContext, useContext } from "react";

export interface WorkspacePane {
  tabId: string | null;
  shown: boolean;
}

export const WorkspacePaneContext = createContext<WorkspacePane>({ tabId: null, shown: true });

export function useWorkspacePane(): WorkspacePane {
  return useContext(WorkspacePaneContext);
}
