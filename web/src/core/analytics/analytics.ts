// Product analytics and ad measurement. The vendors load only with their keys set and
// with consent; until that is wired, every call here is a silent no-op with the
// signature the rest of the app relies on.
export type AnalyticsProperties = Record<string, unknown>;

export function trackEvent(_name: string, _properties?: AnalyticsProperties, _sendNow?: boolean): void {}

export function gaEvent(_name: string, _parameters?: AnalyticsProperties): void {}

/** Called by the API client after each successful answer. */
export function gaFunnel(
  _method: string,
  _url: string,
  _body: unknown,
  _accountId: string | null,
  _plan: string | null,
): void {}

/** Identifies the signed-in person; `once` properties are set only the first time. */
export function identifyUser(_userId: string, _properties: AnalyticsProperties, _once?: AnalyticsProperties): void {}

export function resetAnalytics(): void {}

/** The product-analytics session id; null unless analytics runs in full mode. */
export function analyticsSessionId(): string | null {
  return null;
}

/** The analytics anonymous id; null unless analytics runs in full mode. */
export function anonymousDistinctId(): string | null {
  return null;
}

export function analyticsClientId(): string | null {
  return null;
}

export function humanVisitStep(_step: string, _detail?: string): void {}
