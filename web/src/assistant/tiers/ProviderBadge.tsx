// The vendor and model that will answer a tool's requests, when the writer asked to see them.
import { useT } from "../../core/i18n/useT.ts";
import { useAiTier } from "../tier.ts";
import { providerBadge, useAiTiersRecord, useUiPreferences } from "./aiTiers.ts";
import "./tiers.css";

export function ProviderBadge({ module }: { module: string }) {
  const t = useT();
  const { tier } = useAiTier();
  const record = useAiTiersRecord();
  const prefs = useUiPreferences();
  const badge = providerBadge(module, tier, record.data, prefs.data);
  if (!badge) return null;
  const text = badge.model ? `${badge.vendor} · ${badge.model}` : badge.vendor;
  return (
    <span className="cw-provider-badge" title={t("cowriter.provider_badge_title", { module, tier: t(`editor.tier.${badge.tier}`) })}>
      {text}
    </span>
  );
}
