import { Link } from "react-router";
import { t } from "../../core/i18n/t.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import "./screens.css";

export function NotFoundPage() {
  const title = t("page.not_found_title");
  usePageTitle(title);
  return (
    <main className="kestro-screen">
      <div className="kestro-screen__card">
        <h1>{title}</h1>
        <div className="kestro-screen__actions">
          <Link className="kestro-screen__button kestro-screen__button--primary" to="/">
            {t("page.not_found_home")}
          </Link>
        </div>
      </div>
    </main>
  );
}
