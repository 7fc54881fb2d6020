// The documents area: the list, the editor page, projects, notes and tags, and the
// document's own right-panel tools (loaded with the signed-in layout).
import { defineFeature } from "../core/features/defineFeature.ts";

export const documentsFeature = defineFeature({
  id: "documents",
  // A shared document's review threads answer 401 for the share's own password, not the session's.
  api: {
    shareAuth: [
      {
        path: /\/share\/[0-9a-f]{64}\/review-threads(?:\/|$)/i,
        codes: ["SHARE_PASSWORD_REQUIRED", "SHARE_SESSION_INVALID", "SHARE_CHANGED"],
      },
    ],
  },
  routes: [
    {
      path: "/documents",
      place: "dashboard",
      flag: "documents",
      page: () => import("./home/DashboardPage.tsx").then((m) => m.DashboardPage),
      loading: { variant: "list" },
    },
    { path: "/documents/new", place: "app", page: () => import("./CreateDocumentPage.tsx").then((m) => m.CreateDocumentPage) },
    { path: "/documents/:documentId", place: "app", page: () => import("./workspace/WorkspaceSlot.tsx").then((m) => m.loadWorkspaceShell().then(() => m.WorkspaceRoutePage)) },
    { path: "/setup", place: "app", redirectTo: "/documents" },
    { path: "/projects", place: "dashboard", flag: "projects", page: () => import("./organize/ProjectsPage.tsx").then((m) => m.ProjectsPage) },
    { path: "/projects/inbox", place: "dashboard", flag: "inbox", page: () => import("./organize/InboxPage.tsx").then((m) => m.InboxPage) },
    { path: "/projects/:id", place: "dashboard", flag: "projects", page: () => import("./organize/ProjectHubPage.tsx").then((m) => m.ProjectHubPage) },
    { path: "/tags", place: "dashboard", flag: "tags", page: () => import("./organize/TagsPage.tsx").then((m) => m.TagsPage) },
    { path: "/notes", place: "dashboard", flag: "notes", notBuilt: "notes" },
    { path: "/share/:token", place: "public", notBuilt: "shared-document" },
    { path: "/dataroom/:token", place: "public", notBuilt: "data-room" },
  ],
  layout: () => import("./layout.ts"),
});
