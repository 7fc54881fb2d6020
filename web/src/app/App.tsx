import { t } from "../core/i18n/t.ts";

export function App() {
  return (
    <main style={{ fontFamily: "system-ui, sans-serif", padding: 48, background: "#f4f1ea", minHeight: "100vh", boxSizing: "border-box" }}>
      <h1 style={{ color: "#1f3b57" }}>{t("app.name")}</h1>
      <p>{t("app.tagline")}</p>
    </main>
  );
}
