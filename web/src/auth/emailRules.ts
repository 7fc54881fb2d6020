// E-mail address checks and the webmail shortcuts of the "check your inbox" panel.
export function isValidEmail(text: string): boolean {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@");
  if (at <= 0 || at !== trimmed.lastIndexOf("@")) return false;
  const local = trimmed.slice(0, at);
  const domain = trimmed.slice(at + 1);
  if (/\s/.test(local) || /\s/.test(domain)) return false;
  const dot = domain.indexOf(".");
  return dot > 0 && dot < domain.length - 1 && !domain.endsWith(".");
}

export const MIN_PASSWORD_LENGTH = 8;

interface Webmail {
  provider: string;
  url: string;
}

const env = import.meta.env as Record<string, string | undefined>;
const inbox = (name: string, fallback: string) => env[`VITE_KESTRO_WEBMAIL_${name}`]?.trim() || fallback;

const WEBMAILS: Array<[string[], Webmail]> = [
  [["gmail.com", "googlemail.com"], { provider: "Gmail", url: inbox("GMAIL", "https://mail.google.com/mail/u/0/#inbox") }],
  [
    ["outlook.com", "hotmail.com", "live.com", "msn.com", "hotmail.co.uk", "outlook.es", "live.co.uk"],
    { provider: "Outlook", url: inbox("OUTLOOK", "https://outlook.live.com/mail/0/inbox") },
  ],
  [["yahoo.com", "yahoo.co.uk", "ymail.com"], { provider: "Yahoo Mail", url: inbox("YAHOO", "https://mail.yahoo.com/") }],
  [["aol.com"], { provider: "AOL Mail", url: inbox("AOL", "https://mail.aol.com/") }],
  [["icloud.com", "me.com", "mac.com"], { provider: "iCloud Mail", url: inbox("ICLOUD", "https://www.icloud.com/mail") }],
  [["proton.me", "protonmail.com", "pm.me"], { provider: "Proton Mail", url: inbox("PROTON", "https://mail.proton.me/u/0/inbox") }],
  [["gmx.com", "gmx.de"], { provider: "GMX Mail", url: inbox("GMX", "https://www.gmx.com/") }],
  [["fastmail.com"], { provider: "Fastmail", url: inbox("FASTMAIL", "https://app.fastmail.com/") }],
  [["zoho.com"], { provider: "Zoho Mail", url: inbox("ZOHO", "https://mail.zoho.com/") }],
  [["hey.com"], { provider: "HEY", url: inbox("HEY", "https://app.hey.com/") }],
  [["yandex.ru", "yandex.com", "ya.ru"], { provider: "Yandex Mail", url: inbox("YANDEX", "https://mail.yandex.ru/") }],
  [["mail.ru"], { provider: "Mail.ru", url: inbox("MAILRU", "https://e.mail.ru/inbox/") }],
  [["ukr.net"], { provider: "Ukr.net", url: inbox("UKRNET", "https://mail.ukr.net/") }],
  [["qq.com"], { provider: "QQ Mail", url: inbox("QQ", "https://mail.qq.com/") }],
  [["163.com"], { provider: "163 Mail", url: inbox("NETEASE163", "https://mail.163.com/") }],
  [["126.com"], { provider: "126 Mail", url: inbox("NETEASE126", "https://mail.126.com/") }],
];

export function webmailFor(email: string): Webmail | null {
  const domain = email.trim().toLowerCase().split("@")[1] ?? "";
  for (const [domains, webmail] of WEBMAILS) if (domains.includes(domain)) return webmail;
  return null;
}
