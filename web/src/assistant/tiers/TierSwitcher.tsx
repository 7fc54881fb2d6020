// The AI quality tier switcher of the top bar. The shown tier is the one that will be
// used; tiers the plan lacks stay visible, locked, with the way to the plan that has them.
import { useState } from "react";
import { useNavigate } from "react-router";
import { Check, ChevronDown, Lock } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/overlays.tsx";
import { planAllowsTier, planNameKey, type AiTier } from "../../billing/index.ts";
import { aiTierStore, useAiTier } from "../tier.ts";
import "./tiers.css";

const TIERS: readonly AiTier[] = ["fluent", "smart", "native"];
/** The plan that first allows a tier, named on its locked option. */
const PLAN_FOR_TIER: Record<AiTier, string> = { fluent: "free", smart: "spark", native: "pro" };

export function TierSwitcher() {
  const t = useT();
  const navigate = useNavigate();
  const signedIn = authStore((s) => s.isAuthenticated);
  const { plan, displayTier } = useAiTier();
  const [open, setOpen] = useState(false);
  if (!signedIn) return null;
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button type="button" className="kt-tier__trigger" aria-label={t("editor.tier.picker_label")} data-tier={displayTier}>
          {t(`editor.tier.${displayTier}`)}
          <ChevronDown size={13} aria-hidden />
        </button>
      </PopoverTrigger>
      {open && (
        <PopoverContent align="end" label={t("editor.tier.picker_label")}>
          <ul className="kt-tier__list" aria-label={t("editor.tier.picker_label")}>
            {TIERS.map((tier) => {
              const allowed = planAllowsTier(plan, tier);
              return (
                <li key={tier} className="kt-tier__option" data-tier={tier} data-locked={!allowed}>
                  <button
                    type="button"
                    className="kt-tier__pick"
                    disabled={!allowed}
                    aria-pressed={tier === displayTier}
                    onClick={() => {
                      aiTierStore.getState().set("selectedAiTier", tier);
                      setOpen(false);
                    }}
                  >
                    <span className="kt-tier__mark" aria-hidden>
                      {allowed ? tier === displayTier ? <Check size={13} /> : null : <Lock size={13} />}
                    </span>
                    <span>
                      <strong>{t(`editor.tier.${tier}`)}</strong>
                      <small>{t(`editor.tier.${tier}_desc`)}</small>
                    </span>
                  </button>
                  {!allowed && (
                    <button
                      type="button"
                      className="kt-tier__upgrade"
                      onClick={() => {
                        setOpen(false);
                        navigate(`/billing?tier=${tier}`);
                      }}
                    >
                      {t("editor.tier.locked_upgrade")} · {t(planNameKey(PLAN_FOR_TIER[tier]))}
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
        </PopoverContent>
      )}
    </Popover>
  );
}

export default TierSwitcher;
