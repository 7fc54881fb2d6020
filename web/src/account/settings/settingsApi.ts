// The settings dialog's server calls, each answer checked at the edge: notification
// preferences, per-user module visibility, search history, the data export, account
// deletion, device sessions and API keys.
import { z } from "zod";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { identitySession } from "../../core/session/identityClient.ts";

// ---- notification preferences -----------------------------------------------------

const channelsSchema = z.object({
  in_app: z.boolean().optional(),
  email: z.boolean().optional(),
  push: z.boolean().optional(),
});
export type Channels = z.output<typeof channelsSchema>;
export type Channel = "in_app" | "email";
export type EmailDigest = "off" | "daily" | "weekly";

const notificationPreferencesSchema = z.object({
  preferences: z.record(z.string(), channelsSchema).catch({}),
  emailDigest: z.enum(["off", "daily", "weekly"]).catch("off"),
});
export type NotificationPreferences = z.output<typeof notificationPreferencesSchema>;

export interface NotificationPreferencesChange {
  preferences?: Record<string, Partial<Record<Channel, boolean>>>;
  emailDigest?: EmailDigest;
}

export async function fetchNotificationPreferences(signal?: AbortSignal): Promise<NotificationPreferences> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.notificationPreferences, { signal });
  return notificationPreferencesSchema.parse(res.data.data);
}

export async function saveNotificationPreferences(change: NotificationPreferencesChange): Promise<NotificationPreferences> {
  const res = await apiClient.put<Envelope<unknown>>(apiEndpoints.notificationPreferences, change);
  return notificationPreferencesSchema.parse(res.data.data);
}

// ---- module visibility and search history -----------------------------------------

const visibilitySchema = z.record(z.string(), z.enum(["on", "off", "under_construction"]).catch("on"));
export type ModuleVisibility = z.output<typeof visibilitySchema>;

export async function fetchMyModules(signal?: AbortSignal): Promise<ModuleVisibility> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.config.myModules, { signal });
  return visibilitySchema.parse(res.data.data ?? {});
}

export async function setModuleHidden(moduleKey: string, hidden: boolean): Promise<ModuleVisibility> {
  const res = await apiClient.patch<Envelope<unknown>>(apiEndpoints.config.myModules, { moduleKey, hidden });
  return visibilitySchema.parse(res.data.data ?? {});
}

const searchHistorySchema = z.object({ enabled: z.boolean() });

export async function fetchSearchHistoryEnabled(signal?: AbortSignal): Promise<boolean> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.searchHistory.root, { signal });
  return searchHistorySchema.parse(res.data.data).enabled;
}

export async function setSearchHistoryEnabled(enabled: boolean): Promise<void> {
  await apiClient.patch(apiEndpoints.searchHistory.preference, { enabled });
}

// ---- data export and deletion --------------------------------------------------------

export async function fetchDataExport(): Promise<Blob> {
  const res = await apiClient.get<Blob>(apiEndpoints.me.export, { responseType: "blob", timeout: 120_000 });
  return res.data;
}

export async function deleteAccount(): Promise<void> {
  await apiClient.delete(apiEndpoints.me.account);
}

// ---- device sessions ---------------------------------------------------------------

const nullableText = z.string().nullable().optional().transform((v) => v ?? null);

const deviceSessionSchema = z.object({
  id: z.string().min(1),
  deviceLabel: nullableText,
  ipLast: nullableText,
  countryFirst: nullableText,
  lastUsedAt: nullableText,
  isCurrent: z.boolean().catch(false),
  revokedAt: nullableText,
});
export type DeviceSession = z.output<typeof deviceSessionSchema>;

/**
 * The identity session's refresh token, which lets the server tell this device apart.
 * It travels only in this header: never logged, reported or put in a URL.
 */
async function refreshTokenHeader(): Promise<Record<string, string> | undefined> {
  const token = (await identitySession().catch(() => null))?.refresh_token;
  return token ? { "x-refresh-token": token } : undefined;
}

export async function fetchDeviceSessions(signal?: AbortSignal): Promise<DeviceSession[]> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.auth.sessions, { signal, headers: await refreshTokenHeader() });
  const list = Array.isArray(res.data.data) ? res.data.data : [];
  return list.flatMap((item) => {
    const parsed = deviceSessionSchema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
}

export async function revokeDeviceSession(id: string): Promise<void> {
  await apiClient.post(apiEndpoints.auth.sessionRevoke(id));
}

export async function revokeOtherDeviceSessions(): Promise<void> {
  await apiClient.delete(apiEndpoints.auth.sessions, { headers: await refreshTokenHeader() });
}

// ---- API keys ---------------------------------------------------------------------------

export const API_KEY_SCOPES = ["translate", "rewrite", "grammar", "cowriter"] as const;

const apiKeySchema = z.object({
  id: z.string().min(1),
  name: z.string(),
  prefix: z.string(),
  scopes: z.array(z.string()).catch([]),
});
export type ApiKey = z.output<typeof apiKeySchema>;

export async function fetchApiKeys(signal?: AbortSignal): Promise<ApiKey[]> {
  const res = await apiClient.get<Envelope<unknown>>(apiEndpoints.apiKeys.root, { signal });
  const list = Array.isArray(res.data.data) ? res.data.data : [];
  return list.flatMap((item) => {
    const parsed = apiKeySchema.safeParse(item);
    return parsed.success ? [parsed.data] : [];
  });
}

/** Creates a key; the answer's secret goes to the caller only, never into a cache. */
export async function createApiKey(name: string): Promise<{ key: ApiKey; secret: string }> {
  const res = await apiClient.post<Envelope<unknown>>(apiEndpoints.apiKeys.root, { name, scopes: [...API_KEY_SCOPES] });
  const parsed = apiKeySchema.extend({ key: z.string().min(1) }).parse(res.data.data);
  const { key: secret, ...key } = parsed;
  return { key, secret };
}

export async function deleteApiKey(id: string): Promise<void> {
  await apiClient.delete(apiEndpoints.apiKeys.item(id));
}
