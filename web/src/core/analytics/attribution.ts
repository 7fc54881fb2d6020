// First-touch attribution of the visit. Capture is not wired yet: the fields are
// empty and no affiliate click is held, so session-start reports carry none.
export interface AttributionFields {
  utmSource?: string;
  utmMedium?: string;
  utmCampaign?: string;
  utmContent?: string;
  utmTerm?: string;
  clickId?: string;
  clickIdSource?: string;
  landingPath?: string;
  referrerHost?: string;
}

export function sessionAttributionFields(): AttributionFields {
  return {};
}

export function heldAffiliateClickId(): string | null {
  return null;
}

export function clearAffiliateClick(): void {}
