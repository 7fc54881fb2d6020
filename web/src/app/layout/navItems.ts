// The sidebar's navigation list and the New menu: label key, target, the page flag
// that hides the row when "off", and the hotkey action shown beside it.
import {
  BookOpen,
  FileText,
  FlaskConical,
  FolderKanban,
  GraduationCap,
  Inbox,
  Languages,
  MessagesSquare,
  Network,
  NotebookPen,
  Search,
  Sparkles,
  Upload,
  type LucideIcon,
} from "lucide-react";

export interface NavItem {
  id: string;
  labelKey: string;
  to: string;
  flag: string;
  icon: LucideIcon;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { id: "research", labelKey: "sidebar.search", to: "/research", flag: "search_surface", icon: FlaskConical },
  { id: "library", labelKey: "dashboard.tab.library", to: "/library", flag: "knowledge_base", icon: BookOpen },
  { id: "chats", labelKey: "sidebar.cowriter", to: "/cowriter?view=history", flag: "cowriter", icon: MessagesSquare },
  { id: "documents", labelKey: "dashboard.tab.documents", to: "/documents", flag: "documents", icon: FileText },
  { id: "certificates", labelKey: "settings.tab.certificates", to: "/certificates", flag: "authorship", icon: GraduationCap },
  { id: "vocabulary", labelKey: "vocabulary.title", to: "/vocabulary", flag: "vocabulary", icon: Languages },
  { id: "projects", labelKey: "projects.title", to: "/projects", flag: "projects", icon: FolderKanban },
  { id: "inbox", labelKey: "projects.inbox", to: "/projects/inbox", flag: "inbox", icon: Inbox },
  { id: "notes", labelKey: "module.notes", to: "/notes", flag: "notes", icon: NotebookPen },
  { id: "graph", labelKey: "dashboard.tab.graph", to: "/graph", flag: "graph", icon: Network },
];

export interface NewItem {
  id: string;
  labelKey: string;
  hintKey: string;
  to: string;
  hotkey?: string;
  icon: LucideIcon;
}

export const NEW_ITEMS: readonly NewItem[] = [
  {
    id: "document",
    labelKey: "sidebar.new_menu.document",
    hintKey: "sidebar.new_menu.document_hint",
    to: "/documents/new",
    hotkey: "newDocument",
    icon: FileText,
  },
  {
    id: "chat",
    labelKey: "sidebar.new_menu.chat",
    hintKey: "sidebar.new_menu.chat_hint",
    to: "/cowriter",
    hotkey: "newChat",
    icon: Sparkles,
  },
  {
    id: "search",
    labelKey: "sidebar.new_menu.search",
    hintKey: "sidebar.new_menu.search_hint",
    to: "/search",
    hotkey: "openSearch",
    icon: Search,
  },
  {
    id: "upload",
    labelKey: "sidebar.new_menu.upload",
    hintKey: "sidebar.new_menu.upload_hint",
    to: "/library?upload=true",
    hotkey: "uploadPdf",
    icon: Upload,
  },
];
