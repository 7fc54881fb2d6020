import { t } from "../core/i18n/t.ts";

export function App() {
  return (
    <main style={{ padding: 48, minHeight: "100vh", boxSizing: "border-box" }}>
      <h1 style={{ color: "var(--primary-main)" }}>{t("app.name")}</h1>
      <p>{t("app.tagline")}</p>
    </main>
  );
}
