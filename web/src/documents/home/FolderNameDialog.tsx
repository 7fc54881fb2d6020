// Asks for a folder's name: a new folder, or a new name for an existing one.
import { Folder } from "lucide-react";
import { useEffect, useState } from "react";
import { useT } from "../../core/i18n/useT.ts";
import { Input } from "../../ui/Input.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";

export function FolderNameDialog({
  open,
  title,
  label,
  confirmLabel,
  initial,
  pending,
  onCancel,
  onSubmit,
}: {
  open: boolean;
  title: string;
  label: string;
  confirmLabel: string;
  initial: string;
  pending?: boolean;
  onCancel: () => void;
  onSubmit: (name: string) => void;
}) {
  const t = useT();
  const [name, setName] = useState(initial);
  useEffect(() => {
    if (open) setName(initial);
  }, [open, initial]);
  const blank = name.trim() === "";
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => {
        if (!next) onCancel();
      }}
      icon={<Folder size={20} />}
      title={title}
      description={label}
      cancelLabel={t("home.cancel")}
      confirmLabel={confirmLabel}
      confirmDisabled={blank || pending}
      onConfirm={() => onSubmit(name)}
    >
      <Input
        autoFocus
        aria-label={label}
        placeholder={t("sidebar.folder_name_placeholder")}
        maxLength={100}
        value={name}
        onChange={(e) => setName(e.target.value)}
        onKeyDown={(e) => {
          if (e.key !== "Enter" || blank || pending) return;
          e.preventDefault();
          onSubmit(name);
        }}
      />
    </ConfirmDialog>
  );
}
