// Settings → Notifications: in-app and e-mail switches per category and the e-mail
// digest. A change shows at once, is undone when the server refuses it, and the
// answer then becomes the cached preferences.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { useT } from "../../core/i18n/useT.ts";
import { Switch } from "./controls.tsx";
import { applyChange, categoryChange, categorySwitchOn, NOTIFICATION_CATEGORIES } from "./notificationCategories.ts";
import {
  fetchNotificationPreferences,
  saveNotificationPreferences,
  type EmailDigest,
  type NotificationPreferences,
  type NotificationPreferencesChange,
} from "./settingsApi.ts";
import { toastFailure } from "./failure.ts";

const KEY = queryKeys.notifications.preferences;
const DIGESTS: readonly EmailDigest[] = ["off", "daily", "weekly"];

export function NotificationsSection() {
  const t = useT();
  const queryClient = useQueryClient();
  const prefs = useQuery({ queryKey: KEY, queryFn: ({ signal }) => fetchNotificationPreferences(signal) });
  const save = useMutation({
    mutationFn: saveNotificationPreferences,
    onMutate: async (change: NotificationPreferencesChange) => {
      await queryClient.cancelQueries({ queryKey: KEY });
      const previous = queryClient.getQueryData<NotificationPreferences>(KEY);
      if (previous) queryClient.setQueryData(KEY, applyChange(previous, change));
      return { previous };
    },
    onError: (error, _change, context) => {
      if (context?.previous) queryClient.setQueryData(KEY, context.previous);
      toastFailure(t("settings.notifications.save_failed_title"), error, t("settings.common.try_again"));
    },
    onSuccess: (answer) => queryClient.setQueryData(KEY, answer),
  });

  if (prefs.isPending) return <p className="ks-muted">{t("settings.notifications.loading")}</p>;
  if (prefs.isError || !prefs.data) return <p className="ks-alert">{t("settings.notifications.error")}</p>;
  const data = prefs.data;
  return (
    <div className="ks-section">
      <p className="ks-muted">{t("settings.notifications.section_intro")}</p>
      <table className="ks-table">
        <thead>
          <tr>
            <th scope="col">{t("settings.notifications.col_category")}</th>
            <th scope="col">{t("settings.notifications.col_in_app")}</th>
            <th scope="col">{t("settings.notifications.col_email")}</th>
          </tr>
        </thead>
        <tbody>
          {NOTIFICATION_CATEGORIES.map((category) => {
            const label = t(`settings.notifications.cat_${category.id}`);
            return (
              <tr key={category.id} data-category={category.id}>
                <th scope="row">{label}</th>
                {(["in_app", "email"] as const).map((channel) => (
                  <td key={channel}>
                    <Switch
                      label={`${label}: ${t(channel === "in_app" ? "settings.notifications.col_in_app" : "settings.notifications.col_email")}`}
                      checked={categorySwitchOn(data, category, channel)}
                      disabled={save.isPending}
                      onChange={(on) => save.mutate(categoryChange(category, channel, on))}
                    />
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
      <label className="ks-field ks-field--inline">
        <span>{t("settings.notifications.digest_label")}</span>
        <select
          className="ks-select"
          value={data.emailDigest}
          disabled={save.isPending}
          onChange={(e) => save.mutate({ emailDigest: e.target.value as EmailDigest })}
        >
          {DIGESTS.map((digest) => (
            <option key={digest} value={digest}>
              {t(`settings.notifications.digest_${digest}`)}
            </option>
          ))}
        </select>
      </label>
    </div>
  );
}
