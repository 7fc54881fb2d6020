// Shown under the route of a page whose own code has not been written yet.
import { t } from "../../core/i18n/t.ts";
import { useBrandInfo } from "../deps.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import "./screens.css";

export function NotBuiltYetPage({ page }: { page: string }) {
  const brand = useBrandInfo();
  const title = t("page.not_built.title");
  usePageTitle(title);
  return (
    <main className="kestro-screen" data-not-built={page}>
      <div className="kestro-screen__card">
        <h1>{title}</h1>
        <p>{t("page.not_built.body", { brand: brand.name })}</p>
      </div>
    </main>
  );
}
