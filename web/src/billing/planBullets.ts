// A plan bullet's parts and topic: "Label: value" splits at its first colon, and the
// topic (for the bullet's icon) comes from the first matching word, in English or
// Russian.
export type BulletTopic =
  | "translation"
  | "grammar"
  | "paraphrase"
  | "cowriter"
  | "templates"
  | "integrity"
  | "documents"
  | "export"
  | "desktop"
  | "api"
  | "other";

export function bulletParts(bullet: string): { label: string; value: string | null } {
  const colon = bullet.indexOf(":");
  if (colon < 0) return { label: bullet, value: null };
  return { label: bullet.slice(0, colon).trim(), value: bullet.slice(colon + 1).trim() };
}

const TOPICS: readonly [BulletTopic, (text: string) => boolean][] = [
  ["translation", (s) => s.startsWith("translation") || s.includes("translate") || s.includes("перев")],
  ["grammar", (s) => s.includes("grammar") || s.includes("граммат")],
  ["paraphrase", (s) => s.includes("paraphrase") || s.includes("rewrite") || s.includes("перефраз")],
  ["cowriter", (s) => s.includes("cowriter") || s.includes("message") || s.includes("сообщен")],
  ["templates", (s) => s.includes("template") || s.includes("шаблон")],
  ["integrity", (s) => s.includes("plagiarism") || s.includes("citation") || s.includes("плагиат") || s.includes("цитир")],
  ["documents", (s) => s.includes("document") || s.includes("version") || s.includes("документ") || s.includes("верси")],
  ["export", (s) => s.includes("export") || s.includes("pdf") || s.includes("экспорт")],
  ["desktop", (s) => s.includes("desktop") || /\bapp\b/.test(s) || s.includes("прилож")],
  ["api", (s) => /\bapi\b/.test(s) || s.includes("key") || s.includes("ключ")],
];

export function bulletTopic(bullet: string): BulletTopic {
  const text = bullet.toLowerCase();
  return TOPICS.find(([, test]) => test(text))?.[0] ?? "other";
}
