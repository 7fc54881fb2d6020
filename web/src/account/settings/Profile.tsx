// The account card at the top of General and the profile view it opens: name and
// picture, saved together; leaving with unsaved edits asks first.
import { useRef, useState } from "react";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";
import { initials } from "../initials.ts";
import { avatarFromFile } from "./avatar.ts";
import { profileSaveBody } from "./profileForm.ts";
import { toastFailure } from "./failure.ts";
import { updateProfile } from "../../core/session/updateProfile.ts";

export function Avatar({ url, name, size }: { url: string | null; name: string; size: number }) {
  return url ? (
    <img className="ks-avatar" src={url} alt="" width={size} height={size} />
  ) : (
    <span className="ks-avatar ks-avatar--initials" style={{ width: size, height: size, fontSize: size * 0.38 }} aria-hidden="true">
      {initials(name) || "U"}
    </span>
  );
}

export function AccountCard({ onManage }: { onManage: () => void }) {
  const t = useT();
  const user = authStore((s) => s.user);
  const name = user?.name || t("settings.account.default_name");
  return (
    <section className="ks-account" aria-label={t("settings.account.title")}>
      <Avatar url={user?.avatarUrl ?? null} name={name} size={44} />
      <div className="ks-account__who">
        <strong>{name}</strong>
        <span className="ks-muted">{user?.email}</span>
      </div>
      <Button variant="outline" size="sm" onClick={onManage}>
        {t("settings.action.manage")}
      </Button>
    </section>
  );
}

export function ProfileView({ onLeave }: { onLeave: () => void }) {
  const t = useT();
  const user = authStore((s) => s.user);
  const savedName = user?.name ?? "";
  const savedAvatar = user?.avatarUrl ?? null;
  const [name, setName] = useState(savedName);
  const [avatar, setAvatar] = useState<string | null>(savedAvatar);
  const [nameError, setNameError] = useState(false);
  const [saving, setSaving] = useState(false);
  const [asking, setAsking] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const dirty = name.trim() !== savedName.trim() || avatar !== savedAvatar;

  const pick = async (file: File | undefined) => {
    if (!file || !file.type.startsWith("image/")) return;
    try {
      setAvatar(await avatarFromFile(file));
    } catch (error) {
      toastFailure(t("settings.account.avatar_crop_error_title"), error, t("settings.account.avatar_crop_error_message"));
    }
  };

  const save = async () => {
    const body = profileSaveBody({ name, avatar, savedAvatar });
    if (!body) {
      setNameError(true);
      return;
    }
    setSaving(true);
    try {
      await updateProfile(body);
      addNotification({ type: "success", title: t("settings.account.profile_updated_title"), message: t("settings.account.profile_updated_message") });
      onLeave();
    } catch (error) {
      toastFailure(t("settings.account.profile_update_failed_title"), error, t("settings.account.profile_update_failed_message"));
    } finally {
      setSaving(false);
    }
  };

  const leave = () => (dirty ? setAsking(true) : onLeave());

  return (
    <section className="ks-profile">
      <Button variant="ghost" size="sm" onClick={leave}>
        ← {t("settings.account.back")}
      </Button>
      <div className="ks-profile__avatar">
        <Avatar url={avatar} name={name || user?.email || ""} size={96} />
        <div className="ks-profile__avatar-actions">
          <Button variant="outline" size="sm" onClick={() => fileInput.current?.click()}>
            {t("settings.account.avatar_upload")}
          </Button>
          {avatar ? (
            <Button variant="ghost" size="sm" onClick={() => setAvatar(null)}>
              {t("settings.account.avatar_remove")}
            </Button>
          ) : null}
          <input
            ref={fileInput}
            type="file"
            accept="image/*"
            hidden
            data-testid="avatar-file"
            onChange={(e) => {
              void pick(e.target.files?.[0]);
              e.target.value = "";
            }}
          />
        </div>
      </div>
      <label className="ks-field">
        <span>{t("settings.account.user_name_label")}</span>
        <input
          className="k-input"
          value={name}
          aria-invalid={nameError || undefined}
          onChange={(e) => {
            setName(e.target.value);
            setNameError(false);
          }}
        />
        {nameError ? <span className="ks-field__error">{t("settings.account.required_field")}</span> : null}
      </label>
      <label className="ks-field">
        <span>{t("settings.account.email_label")}</span>
        <input className="k-input" value={user?.email ?? ""} readOnly />
      </label>
      <div className="ks-actions">
        <Button variant="ghost" onClick={leave}>
          {t("settings.account.cancel")}
        </Button>
        <Button variant="brand" disabled={saving} onClick={() => void save()}>
          {t("settings.account.save")}
        </Button>
      </div>
      <ConfirmDialog
        open={asking}
        onOpenChange={setAsking}
        title={t("settings.account.discard_title")}
        description={t("settings.account.discard_message")}
        cancelLabel={t("settings.account.keep_editing")}
        confirmLabel={t("settings.account.discard")}
        tone="destructive"
        onConfirm={() => {
          setName(savedName);
          setAvatar(savedAvatar);
          setAsking(false);
          onLeave();
        }}
      />
    </section>
  );
}
