// What recording one's writing means, said before it is switched on: what is kept,
// who sees it and for how long. The confirm button only reports the choice; the caller
// closes the dialog once the change has been saved, so a failure can still be shown.
import { AlertDialog } from "radix-ui";
import { BadgeCheck, Download, ShieldCheck, UserCheck } from "lucide-react";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { Badge } from "../../ui/basics.tsx";
import { useBlockingOverlay } from "../../ui/blockingOverlays.ts";
import { Button } from "../../ui/Button.tsx";
import "./authorship.css";

export interface AuthorshipDisclosureDialogProps {
  open: boolean;
  loading?: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
  onCancel?: () => void;
}

const ROWS = [
  ["settings.authorship.modal_body_recorded_label", "settings.authorship.modal_body_recorded"],
  ["settings.authorship.modal_body_privacy_label", "settings.authorship.modal_body_privacy"],
  ["settings.authorship.modal_body_retention_label", "settings.authorship.modal_body_retention"],
] as const;

const MARKS = [
  [UserCheck, "settings.authorship.mark_proof"],
  [ShieldCheck, "settings.authorship.mark_privacy"],
  [Download, "settings.authorship.mark_export"],
] as const;

function BlockingWhileOpen({ open }: { open: boolean }) {
  useBlockingOverlay(open);
  return null;
}

export function AuthorshipDisclosureDialog({ open, loading = false, onOpenChange, onConfirm, onCancel }: AuthorshipDisclosureDialogProps) {
  const t = useT();
  const brand = useBrand();
  return (
    <AlertDialog.Root open={open} onOpenChange={(next) => (loading ? undefined : onOpenChange(next))}>
      <BlockingWhileOpen open={open} />
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="k-dialog-backdrop kad-backdrop" />
        <AlertDialog.Content className="k-dialog kad">
          <Badge variant="soft_primary" size="sm" icon={<BadgeCheck size={12} />}>
            {t("settings.authorship.badge")}
          </Badge>
          <AlertDialog.Title className="k-dialog__title">{t("settings.authorship.modal_title")}</AlertDialog.Title>
          <AlertDialog.Description className="k-dialog__description">
            {t("settings.authorship.modal_body_overview", { brand: brand.name })}
          </AlertDialog.Description>
          <dl className="kad__rows">
            {ROWS.map(([label, body]) => (
              <div key={label} className="kad__row">
                <dt>{t(label)}</dt>
                <dd>{t(body)}</dd>
              </div>
            ))}
          </dl>
          <ul className="kad__marks">
            {MARKS.map(([Icon, key]) => (
              <li key={key}>
                <Icon size={14} aria-hidden="true" />
                {t(key)}
              </li>
            ))}
          </ul>
          <div className="k-dialog__actions">
            <Button
              variant="ghost"
              disabled={loading}
              onClick={() => {
                onCancel?.();
                onOpenChange(false);
              }}
            >
              {t("settings.authorship.modal_cancel")}
            </Button>
            <Button variant="brand" disabled={loading} onClick={onConfirm}>
              {loading ? t("settings.authorship.modal_enabling") : t("settings.authorship.modal_confirm")}
            </Button>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
