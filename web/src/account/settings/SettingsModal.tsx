// The settings dialog: the section list beside (or, on narrow screens, above) the
// active section. Every way out (Escape, Close, the backdrop, a link that leaves for
// another page) calls `closeSettingsModal`, so the editor gets its caret back.
import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { Suspense, useEffect, useRef, type ComponentType } from "react";
import { useShallow } from "zustand/react/shallow";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { Button } from "../../ui/Button.tsx";
import { useBlockingOverlay } from "../../ui/blockingOverlays.ts";
import { BillingSettingsSection, UsageSettingsSection } from "../../billing/index.ts";
import { IntegrationsSettingsSection } from "../../citations/index.ts";
import { MemorySettingsSection, SkillsSettingsSection } from "../../assistant/index.ts";
import { closeSettingsModal, setSettingsModalTab, settingsDialog, type SettingsSection } from "../dialogs.ts";
import { InviteSection } from "../beta/InviteSection.tsx";
import { NotBuiltSection } from "./controls.tsx";
import { GeneralSection } from "./GeneralSection.tsx";
import { HotkeysSection } from "./HotkeysSection.tsx";
import { InterfaceSection } from "./InterfaceSection.tsx";
import { NotificationsSection } from "./NotificationsSection.tsx";
import { PrivacySection } from "./PrivacySection.tsx";
import { SecuritySection } from "./SecuritySection.tsx";
import { shownSection, visibleSections } from "./sections.ts";
import { useViewportWidth } from "../../core/ui/useViewportWidth.ts";
import { useCoarsePointer } from "./useCoarsePointer.ts";
import "./settings.css";

function notBuilt(labelKey: string): ComponentType {
  return function NotBuilt() {
    const t = useT();
    return <NotBuiltSection name={t("settings.not_built", { section: t(labelKey) })} />;
  };
}

const SECTIONS: Record<SettingsSection, ComponentType> = {
  general: GeneralSection,
  billing: BillingSettingsSection,
  usage: UsageSettingsSection,
  notifications: NotificationsSection,
  invite: InviteSection,
  interface: InterfaceSection,
  formatting: notBuilt("settings.tab.formatting"),
  skills: SkillsSettingsSection,
  memory: MemorySettingsSection,
  integrations: IntegrationsSettingsSection,
  hotkeys: HotkeysSection,
  security: SecuritySection,
  privacy: PrivacySection,
};

/** Escape inside an inline editor (a field editing in place) belongs to that editor. */
function fromInlineEditor(event: KeyboardEvent): boolean {
  return event.target instanceof Element && event.target.closest("[data-inline-editor]") !== null;
}

export function SettingsModal() {
  const t = useT();
  const { open, requested } = settingsDialog.store(useShallow((s) => ({ open: s.open, requested: s.props?.section ?? "general" })));
  const runtime = useRuntimeConfig();
  const betaStatus = authStore((s) => s.user?.betaStatus ?? null);
  const width = useViewportWidth();
  const coarsePointer = useCoarsePointer();
  useBlockingOverlay(open);
  // What had focus when Settings opened (the prose, with its selection; a field): closing gives it back.
  const returnFocus = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (open) returnFocus.current = settingsDialog.store.getState().returnFocus;
  }, [open]);

  const visible = visibleSections({
    referralEnabled: runtimeSwitch(runtime, "referralEnabled"),
    betaInviteEnabled: runtimeSwitch(runtime, "betaInviteEnabled"),
    betaStatus,
    customSkillsEnabled: runtimeSwitch(runtime, "customSkillsEnabled"),
    referenceManagersEnabled: runtimeSwitch(runtime, "referenceManagersEnabled"),
    viewportWidth: width,
    coarsePointer,
  });
  const section = shownSection(requested, visible);
  useEffect(() => {
    if (open && section !== requested) setSettingsModalTab(section);
  }, [open, section, requested]);

  const Section = SECTIONS[section];
  return (
    <Dialog.Root open={open} onOpenChange={(next) => (next ? undefined : closeSettingsModal())}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content
          className="ks-modal"
          onOpenAutoFocus={(event) => {
            // Focus starts on the section shown, not on the first one in the list.
            const tab = document.getElementById(`ks-tab-${section}`);
            if (tab) {
              event.preventDefault();
              tab.focus();
            }
          }}
          onCloseAutoFocus={(event) => {
            const target = returnFocus.current;
            returnFocus.current = null;
            if (!target?.isConnected) return;
            event.preventDefault();
            target.focus({ preventScroll: true });
          }}
          onEscapeKeyDown={(event) => {
            if (fromInlineEditor(event)) event.preventDefault();
          }}
        >
          <nav className="ks-modal__nav" aria-label={t("settings.title")}>
            <Dialog.Title className="ks-modal__title">{t("settings.title")}</Dialog.Title>
            <ul className="ks-modal__sections" role="tablist" aria-orientation="vertical">
              {visible.map((id) => (
                <li key={id}>
                  <button
                    type="button"
                    role="tab"
                    id={`ks-tab-${id}`}
                    aria-selected={id === section}
                    aria-controls="ks-section"
                    className="ks-modal__section"
                    data-state={id === section ? "on" : "off"}
                    onClick={() => setSettingsModalTab(id)}
                  >
                    {t(`settings.tab.${id}`)}
                  </button>
                </li>
              ))}
            </ul>
          </nav>
          <div className="ks-modal__main">
            <header className="ks-modal__header">
              <h2 className="ks-modal__section-title">{t(`settings.tab.${section}`)}</h2>
              <Dialog.Close asChild>
                <Button variant="ghost" size="iconSm" aria-label={t("settings.close")}>
                  <X size={16} aria-hidden="true" />
                </Button>
              </Dialog.Close>
            </header>
            <Dialog.Description className="k-visually-hidden">{t("settings.dialog_description")}</Dialog.Description>
            <div className="ks-modal__body" id="ks-section" role="tabpanel" aria-labelledby={`ks-tab-${section}`} data-section={section}>
              <Suspense fallback={<p className="ks-muted">{t("common.loading")}</p>}>
                <Section />
              </Suspense>
            </div>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export default SettingsModal;
