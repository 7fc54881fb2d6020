// The gate every payment address passes before the page opens it. Until the checkout
// client's allow-list arrives, only https addresses and this page's own origin pass.
export function gatePaymentUrl(raw: string): string | null {
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return null;
  }
  if (url.username || url.password) return null;
  if (url.protocol === "https:") return url.href;
  if (url.protocol === "http:" && url.origin === window.location.origin) return url.href;
  return null;
}
