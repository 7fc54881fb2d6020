// "/auth/callback": completes the sign-in behind a full-screen loader, then replaces
// the location with where the user belongs.
import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { useT } from "../core/i18n/useT.ts";
import { completeSignIn } from "./completeSignIn.ts";
import "../core/session/session.css";

export function AuthCallbackPage() {
  const t = useT();
  const navigate = useNavigate();
  // Captured before the first effect: completing the sign-in cleans the URL, and a
  // second mount must join the same completion rather than start one without a code.
  const [href] = useState(() => window.location.href);
  useEffect(() => {
    let left = false;
    void completeSignIn(href).then((path) => {
      if (!left) navigate(path, { replace: true });
    });
    return () => {
      left = true;
    };
  }, [href, navigate]);
  return (
    <div className="kestro-auth-loader" role="status" aria-live="polite">
      <div className="kestro-auth-loader__spinner" aria-hidden="true" />
      <p>{t("auth.oauth_working")}</p>
    </div>
  );
}
