// Shown under the route of a page whose own code has not been written yet. It is never
// a dead end: it offers the way back to sign-in, or to the documents once signed in.
import { Link } from "react-router";
import { useStore } from "zustand";
import { t } from "../../core/i18n/t.ts";
import { authStore } from "../../core/session/authStore.ts";
import { useBrandInfo } from "../deps.ts";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import "./screens.css";

export function NotBuiltYetPage({ page }: { page: string }) {
  const brand = useBrandInfo();
  const signedIn = useStore(authStore, (s) => s.isAuthenticated);
  const title = t("page.not_built.title");
  usePageTitle(title);
  return (
    <main className="kestro-screen" data-not-built={page}>
      <div className="kestro-screen__card">
        <h1>{title}</h1>
        <p>{t("page.not_built.body", { brand: brand.name })}</p>
        <div className="kestro-screen__actions">
          <Link className="kestro-screen__button kestro-screen__button--primary" to={signedIn ? "/documents" : "/login"}>
            {signedIn ? t("page.not_built.back_to_documents") : t("page.not_built.back_to_sign_in")}
          </Link>
        </div>
      </div>
    </main>
  );
}
