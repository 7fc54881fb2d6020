// Notification categories and the rules between a category's switch and its events: a
// switch is on when any of its events has the channel on (an event the server does not
// list counts as in-app on, e-mail on, push off); switching sets that channel of every
// event of the category.
import type { Channel, Channels, NotificationPreferences, NotificationPreferencesChange } from "./settingsApi.ts";

export const NOTIFICATION_CATEGORIES = [
  { id: "security", events: ["security.new_login", "security.api_key_created", "security.account_deleted", "security.password_changed"] },
  {
    id: "billing",
    events: [
      "billing.payment_succeeded",
      "billing.payment_failed",
      "billing.subscription_renewed",
      "billing.plan_upgraded",
      "billing.plan_downgraded",
      "billing.subscription_canceled",
      "billing.tier_boost_started",
      "billing.tier_boost_expiring",
      "billing.trial_ending",
      "billing.trial_expired",
    ],
  },
  { id: "quota", events: ["quota.warning_80", "quota.limit_reached", "quota.overage_started"] },
  {
    id: "module",
    events: ["plagiarism.scan_completed", "plagiarism.high_similarity_warning", "aidetect.scan_completed", "export.ready", "citations.import_ready"],
  },
  { id: "cowriter", events: ["cowriter.agent_completed", "cowriter.plan_ready"] },
  { id: "referral", events: ["referral.reward_credited", "referral.milestone_reached", "referral.invitee_joined"] },
  { id: "share", events: ["share.created", "share.comment_new", "share.comment_resolved"] },
  { id: "system", events: ["system.maintenance_scheduled", "system.new_feature", "system.welcome"] },
] as const;

export type NotificationCategory = (typeof NOTIFICATION_CATEGORIES)[number];

const DEFAULT_CHANNELS: Required<Channels> = { in_app: true, email: true, push: false };

function channelOf(prefs: NotificationPreferences, event: string, channel: Channel): boolean {
  return prefs.preferences[event]?.[channel] ?? DEFAULT_CHANNELS[channel];
}

export function categorySwitchOn(prefs: NotificationPreferences, category: NotificationCategory, channel: Channel): boolean {
  return category.events.some((event) => channelOf(prefs, event, channel));
}

/** The PUT body that sets `channel` of every event of the category. */
export function categoryChange(category: NotificationCategory, channel: Channel, on: boolean): NotificationPreferencesChange {
  return { preferences: Object.fromEntries(category.events.map((event) => [event, { [channel]: on }])) };
}

/** The cached preferences with a change applied, events the cache lacks starting from the defaults. */
export function applyChange(prefs: NotificationPreferences, change: NotificationPreferencesChange): NotificationPreferences {
  const preferences = { ...prefs.preferences };
  for (const [event, channels] of Object.entries(change.preferences ?? {})) {
    preferences[event] = { ...DEFAULT_CHANNELS, ...preferences[event], ...channels };
  }
  return { preferences, emailDigest: change.emailDigest ?? prefs.emailDigest };
}
