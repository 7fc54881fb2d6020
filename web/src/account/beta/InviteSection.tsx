// Settings, Invite: the lead, the referral programme when it runs, and for active beta
// writers their three invite slots (generate a code, copy its link).
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { marketingOrigin } from "../../core/brand/brands.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useRuntimeConfig } from "../../core/flags/hooks.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { NotBuiltSection } from "../settings/controls.tsx";
import { fetchInviteSlots, generateInvite } from "./betaApi.ts";
import "./beta.css";

export function InviteSection() {
  const t = useT();
  const brand = useBrand();
  const runtime = useRuntimeConfig();
  const queryClient = useQueryClient();
  const betaStatus = authStore((s) => s.user?.betaStatus ?? null);
  const showSlots = runtimeSwitch(runtime, "betaInviteEnabled") && betaStatus === "beta_active";
  const slots = useQuery({ queryKey: queryKeys.beta.inviteSlots, queryFn: fetchInviteSlots, enabled: showSlots });
  const [generating, setGenerating] = useState(false);

  const generate = async () => {
    setGenerating(true);
    try {
      await generateInvite();
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: queryKeys.beta.inviteSlots }),
        queryClient.invalidateQueries({ queryKey: queryKeys.beta.status }),
      ]);
    } catch {
      addNotification({ type: "error", title: t("settings.invite_slots.generate_failed") });
    } finally {
      setGenerating(false);
    }
  };

  return (
    <div className="kb-invite">
      <p className="ks-muted">{t("settings.invite.lead")}</p>
      {runtimeSwitch(runtime, "referralEnabled") ? <NotBuiltSection name={t("settings.invite.referral_not_built")} /> : null}
      {showSlots ? (
        <section>
          <h3 className="kb-invite__title">{t("settings.invite_slots.title")}</h3>
          <p className="ks-muted">{t("settings.invite_slots.subtitle")}</p>
          {slots.isPending ? <p className="ks-muted">{t("settings.invite_slots.loading")}</p> : null}
          {slots.isError ? <p className="kb-error">{t("settings.invite_slots.load_failed")}</p> : null}
          <ul className="kb-slots">
            {(slots.data ?? []).map((slot) => {
              const link = slot.code ? `${marketingOrigin(brand)}/r/${encodeURIComponent(slot.code)}` : null;
              return (
                <li key={slot.id} className="kb-slot" data-testid="invite-slot">
                  {slot.code && link ? (
                    <>
                      <p className="kb-slot__label">{t("settings.invite_slots.slot_label", { code: slot.code })}</p>
                      <div className="kb-slot__row">
                        <input className="k-input" readOnly value={link} aria-label={t("settings.invite_slots.share_link")} />
                        <Button size="sm" variant="outline" onClick={() => void navigator.clipboard?.writeText(link).catch(() => {})}>
                          {t("settings.invite_slots.copy")}
                        </Button>
                      </div>
                    </>
                  ) : (
                    <div className="kb-slot__row">
                      <p className="kb-slot__label">{t("settings.invite_slots.empty_slot")}</p>
                      <Button size="sm" disabled={generating} onClick={() => void generate()}>
                        {t("settings.invite_slots.generate")}
                      </Button>
                    </div>
                  )}
                  <p className="ks-muted kb-slot__used">
                    {slot.used ? t("settings.invite_slots.used_by", { userId: slot.assignedTo ?? "—" }) : t("settings.invite_slots.unused")}
                  </p>
                </li>
              );
            })}
          </ul>
        </section>
      ) : null}
    </div>
  );
}
