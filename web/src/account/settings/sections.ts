// Which settings sections show, in their order, and which one opens: a section whose
// condition is false is replaced by "general", so a tool that asks for a section the
// writer cannot see still opens settings.
import type { BetaStatus } from "../../core/session/userProfile.ts";
import { SETTINGS_SECTIONS, type SettingsSection } from "../dialogs.ts";

export interface SectionContext {
  referralEnabled: boolean;
  betaInviteEnabled: boolean;
  betaStatus: BetaStatus | null;
  customSkillsEnabled: boolean;
  referenceManagersEnabled: boolean;
  viewportWidth: number;
  coarsePointer: boolean;
}

/** Hotkeys are for keyboards: not on narrow windows or touch screens. */
export const HOTKEYS_MIN_WIDTH = 1181;

const CONDITIONS: Partial<Record<SettingsSection, (c: SectionContext) => boolean>> = {
  invite: (c) => c.referralEnabled || (c.betaInviteEnabled && c.betaStatus === "beta_active"),
  skills: (c) => c.customSkillsEnabled,
  integrations: (c) => c.referenceManagersEnabled,
  hotkeys: (c) => c.viewportWidth >= HOTKEYS_MIN_WIDTH && !c.coarsePointer,
};

export function visibleSections(context: SectionContext): SettingsSection[] {
  return SETTINGS_SECTIONS.filter((id) => CONDITIONS[id]?.(context) ?? true);
}

export function shownSection(requested: SettingsSection, visible: readonly SettingsSection[]): SettingsSection {
  return visible.includes(requested) ? requested : "general";
}

/** The section a "/settings?tab=" link names: "account" is the general section; anything unknown names none. */
export function sectionOfTabParameter(tab: string | null): SettingsSection | null {
  if (tab === null) return null;
  if (tab === "account") return "general";
  return (SETTINGS_SECTIONS as readonly string[]).includes(tab) ? (tab as SettingsSection) : null;
}
