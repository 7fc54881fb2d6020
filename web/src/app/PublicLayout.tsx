// Frame of the public roadmap pages: the brand in a sticky header and, for signed-out
// visitors, the ways in, both returning here afterwards.
import { Link, Outlet, useLocation } from "react-router";
import { t } from "../core/i18n/t.ts";
import { useAccessSnapshot, useBrandInfo } from "./deps.ts";
import "./screens/screens.css";

export function PublicLayout() {
  const brand = useBrandInfo();
  const { authenticated } = useAccessSnapshot();
  const location = useLocation();
  const here = location.pathname + location.search;
  return (
    <div className="kestro-public">
      <header className="kestro-public__header">
        <a className="kestro-public__brand" href={brand.marketingUrl}>
          {brand.name}
        </a>
        {authenticated ? null : (
          <nav className="kestro-public__nav">
            <Link className="kestro-screen__button" to="/login" state={{ from: location }}>
              {t("page.public.log_in")}
            </Link>
            <Link
              className="kestro-screen__button kestro-screen__button--primary"
              to={`/register?return_to=${encodeURIComponent(here)}`}
            >
              {t("page.public.sign_up")}
            </Link>
          </nav>
        )}
      </header>
      <Outlet />
    </div>
  );
}
