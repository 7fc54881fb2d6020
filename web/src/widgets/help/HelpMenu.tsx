// "Help & Community" in the sidebar footer and the navigation rail: the release notes
// (with a dot while unread), the tours, help links, support and the bug report.
import { useQueryClient } from "@tanstack/react-query";
import { CircleHelp, Keyboard, LifeBuoy, Bug, BookOpen, Compass, Map, MessageCircle, Sparkles, Users, RotateCcw } from "lucide-react";
import { useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { feedbackDialog, openSettingsModal } from "../../account/index.ts";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { marketingOrigin, type BrandConfig } from "../../core/brand/brands.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { documentListsKey, documentRecentKey } from "../../core/documents/documentTypes.ts";
import { recentDocuments } from "../../core/documents/documentsApi.ts";
import { useT } from "../../core/i18n/useT.ts";
import { useDialogAvailable } from "../../core/ui/dialogs.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { tourStore } from "../../core/ui/tourStore.ts";
import { useViewportWidth } from "../../core/ui/useViewportWidth.ts";
import { Menu, MenuContent, MenuItem, MenuSeparator, MenuTrigger, Tooltip } from "../../ui/overlays.tsx";
import { releaseNotesDialog, useUnreadReleaseNotes } from "./releaseNotesStore.ts";
import "./help.css";

const PHONE_MAX = 640;

function openOutside(url: string): void {
  window.open(url, "_blank", "noopener,noreferrer");
}

const SOCIAL: ReadonlyArray<[keyof BrandConfig["urls"]["social"], string]> = [
  ["discord", "sidebar.help_menu.discord"],
  ["telegram", "sidebar.help_menu.telegram"],
  ["x", "sidebar.help_menu.twitter"],
  ["youtube", "sidebar.help_menu.youtube"],
  ["linkedin", "sidebar.help_menu.linkedin"],
  ["instagram", "sidebar.help_menu.instagram"],
  ["facebook", "sidebar.help_menu.facebook"],
];

export function HelpMenu({ compact = false }: { compact?: boolean }) {
  const t = useT();
  const brand = useBrand();
  const navigate = useNavigate();
  const location = useLocation();
  const queryClient = useQueryClient();
  const width = useViewportWidth();
  const unread = useUnreadReleaseNotes();
  const [reseeding, setReseeding] = useState(false);
  const feedbackBuilt = useDialogAvailable(feedbackDialog);
  const notesBuilt = useDialogAvailable(releaseNotesDialog);
  const label = t("sidebar.help_community");
  const notBuilt = (control: string) => t("layout.not_built_control", { control });

  const interactiveTour = async () => {
    const inEditor = /^\/documents\/(?!new$)[^/]+$/.test(location.pathname);
    tourStore.getState().openInteractiveTour({ inEditor });
    if (inEditor) return;
    const last = await recentDocuments().then((docs) => docs[0] ?? null, () => null);
    void navigate(last ? `/documents/${encodeURIComponent(last.id)}` : "/documents/new");
  };

  const reopenWelcome = async () => {
    setReseeding(true);
    try {
      const { data } = await apiClient.post<Envelope<{ welcomeDocumentId?: unknown }>>(apiEndpoints.onboarding.sampleContentReseed, {});
      const id = data.data?.welcomeDocumentId;
      if (typeof id !== "string" || id === "") throw new Error("no welcome document");
      void queryClient.invalidateQueries({ queryKey: documentListsKey });
      void queryClient.invalidateQueries({ queryKey: documentRecentKey });
      void navigate(`/documents/${encodeURIComponent(id)}`);
    } catch {
      addNotification({ type: "error", title: t("sidebar.help_menu.welcome_tour_error") });
    } finally {
      setReseeding(false);
    }
  };

  const social = SOCIAL.filter(([key]) => brand.urls.social[key]);
  const trigger = (
    <button type="button" className={compact ? "kh-help kh-help--compact" : "kh-help"} aria-label={unread > 0 ? `${label} (${t("changelog.unread")})` : label} data-testid="help-menu">
      <CircleHelp size={compact ? 18 : 16} aria-hidden="true" />
      {compact ? null : <span>{label}</span>}
      {unread > 0 ? <span className="kh-dot" data-testid="help-dot" aria-hidden="true" /> : null}
    </button>
  );

  return (
    <Menu>
      {compact ? (
        <Tooltip label={label} side="right">
          <MenuTrigger asChild>{trigger}</MenuTrigger>
        </Tooltip>
      ) : (
        <MenuTrigger asChild>{trigger}</MenuTrigger>
      )}
      <MenuContent side={compact ? "right" : "top"}>
        <MenuItem icon={<Sparkles size={15} />} onSelect={() => releaseNotesDialog.open()} unavailable={notesBuilt ? undefined : notBuilt(t("sidebar.help_menu.whats_new"))}>
          <span className="kh-item">
            {t("sidebar.help_menu.whats_new")}
            {unread > 0 ? <span className="kh-dot kh-dot--inline" aria-hidden="true" /> : null}
          </span>
        </MenuItem>
        <MenuItem icon={<Compass size={15} />} onSelect={() => void interactiveTour()}>
          {t("sidebar.help_menu.interactive_tour")}
        </MenuItem>
        <MenuItem icon={<RotateCcw size={15} />} disabled={reseeding} onSelect={() => void reopenWelcome()}>
          {t("sidebar.help_menu.welcome_tour")}
        </MenuItem>
        {width > PHONE_MAX ? (
          <MenuItem icon={<Keyboard size={15} />} onSelect={() => openSettingsModal("hotkeys")}>
            {t("sidebar.help_menu.hot_keys")}
          </MenuItem>
        ) : null}
        <MenuSeparator />
        <MenuItem icon={<BookOpen size={15} />} onSelect={() => openOutside(brand.urls.docs)}>
          {t("sidebar.help_menu.help_tutorials")}
        </MenuItem>
        {brand.urls.roadmap ? (
          <MenuItem icon={<Map size={15} />} onSelect={() => openOutside(brand.urls.roadmap!)}>
            {t("sidebar.help_menu.features_roadmap")}
          </MenuItem>
        ) : null}
        {brand.urls.communityPath ? (
          <MenuItem icon={<Users size={15} />} onSelect={() => openOutside(`${marketingOrigin(brand)}${brand.urls.communityPath}`)}>
            {t("sidebar.help_menu.community")}
          </MenuItem>
        ) : null}
        <MenuSeparator />
        <MenuItem
          icon={<LifeBuoy size={15} />}
          onSelect={() => feedbackDialog.open({ mode: "support" })}
          unavailable={feedbackBuilt ? undefined : notBuilt(t("sidebar.help_menu.message_support"))}
        >
          {t("sidebar.help_menu.message_support")}
        </MenuItem>
        <MenuItem icon={<Bug size={15} />} onSelect={() => feedbackDialog.open({ mode: "bug" })} unavailable={feedbackBuilt ? undefined : notBuilt(t("sidebar.help_menu.report_bug"))}>
          {t("sidebar.help_menu.report_bug")}
        </MenuItem>
        {social.length > 0 ? (
          <div className="kh-social" role="group" aria-label={t("sidebar.help_menu.social")}>
            {social.map(([key, labelKey]) => (
              <button key={key} type="button" className="kh-social__button" aria-label={t(labelKey)} title={t(labelKey)} onClick={() => openOutside(brand.urls.social[key]!)}>
                <MessageCircle size={14} aria-hidden="true" />
              </button>
            ))}
          </div>
        ) : null}
      </MenuContent>
    </Menu>
  );
}

export function HelpMenuRail() {
  return <HelpMenu compact />;
}
