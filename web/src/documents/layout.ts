import { BookMarked, LayoutTemplate, MessageSquareText, NotebookPen, Tags } from "lucide-react";
import { defineLayout } from "../core/features/defineFeature.ts";
import { defineModule } from "../core/features/defineModule.ts";
import { inspectorModule } from "./inspector/module.ts";
import { UnsavedTextRecovery } from "../editor/autosave/UnsavedTextRecovery.tsx";
import { WorkspaceSync } from "./workspace/WorkspaceSync.tsx";
import { TabStrip } from "./workspace/TabStrip.tsx";
import { WorkspaceSlot } from "./workspace/WorkspaceSlot.tsx";

const commentsModule = defineModule({
  id: "comments",
  titleKey: "module.comments",
  icon: MessageSquareText,
  panel: () => import("./comments/CommentsPanel.tsx").then((m) => m.CommentsPanel),
  surfaces: ["document"],
  rail: { group: "tools", order: 50 },
  // While notes are on they take the comments' place on the rail, and the notes
  // panel carries the comments as its second tab.
  onRail: ({ flags }) => flags.notes !== "on",
  shownIn: (flags) => (flags.notes === "on" ? "notes" : null),
});

const templatesModule = defineModule({
  id: "templates",
  titleKey: "module.templates",
  icon: LayoutTemplate,
  surfaces: ["document"],
  rail: { group: "tools", order: 70 },
});

const notesModule = defineModule({
  id: "notes",
  titleKey: "module.notes",
  icon: NotebookPen,
  panel: () => import("./notes/NotesPanel.tsx").then((m) => m.NotesPanel),
  surfaces: ["none", "document", "pdf", "graph", "certificates", "cowriter", "other"],
  rail: { group: "tools", order: 100 },
});

const tagsModule = defineModule({
  id: "tags",
  titleKey: "module.tags",
  icon: Tags,
  panel: () => import("./organize/TagsPage.tsx").then((m) => m.TagsManagerPanel),
  surfaces: ["none", "document", "pdf", "graph", "certificates", "cowriter", "other"],
  rail: { group: "tools", order: 110 },
});

const reviewModule = defineModule({
  id: "review",
  titleKey: "review.panel_title",
  icon: BookMarked,
  surfaces: ["document"],
  rail: { group: "document", order: 10 },
  // The runtime switch governs it, never the module flags.
  flag: null,
  onRail: ({ reviewEnabled }) => reviewEnabled,
});

export default defineLayout({
  modules: [commentsModule, templatesModule, notesModule, tagsModule, reviewModule, inspectorModule],
  mounts: [UnsavedTextRecovery, WorkspaceSync],
  slots: { topBarMiddle: [TabStrip], workspace: [WorkspaceSlot] },
});
