// The frame of the sign-in, registration and recovery pages: brand mark, title and
// lead, the content, and a footer with the marketing link.
import type { ReactNode } from "react";
import { useT } from "../core/i18n/useT.ts";
import { appName, marketingUrl } from "./brandInfo.ts";
import "./auth.css";

export function AuthLayout({
  title,
  lead,
  children,
  card = false,
  backdrop = false,
  hideLearnMore = false,
  side,
}: {
  title: string;
  lead?: string;
  children: ReactNode;
  card?: boolean;
  backdrop?: boolean;
  hideLearnMore?: boolean;
  /** A column beside the card on wide screens (questions people ask before signing up). */
  side?: ReactNode;
}) {
  const t = useT();
  return (
    <div className={`kestro-auth${backdrop ? " kestro-auth--backdrop" : ""}`}>
      {backdrop ? <AppMock /> : null}
      <div className={side ? "kestro-auth__row" : "kestro-auth__single"}>
        <main className={`kestro-auth__panel${card ? " kestro-auth__panel--card" : ""}`}>
          <div className="kestro-auth__mark" aria-hidden="true">
            K
          </div>
          <h1 className="kestro-auth__title">{title}</h1>
          {lead ? <p className="kestro-auth__lead">{lead}</p> : null}
          <div className="kestro-auth__content">{children}</div>
          <hr className="kestro-auth__divider" />
          <footer className="kestro-auth__footer">
            {hideLearnMore ? null : (
              <a href={marketingUrl()} target="_blank" rel="noreferrer">
                {t("auth.learn_more", { appName: appName() })}
              </a>
            )}
            <span>
              © {new Date().getFullYear()} {appName()}
            </span>
          </footer>
        </main>
        {side}
      </div>
    </div>
  );
}

/** A decorative, non-interactive sketch of the app behind the sign-in card. */
function AppMock() {
  return (
    <div className="kestro-auth__mock" aria-hidden="true" inert>
      <div className="kestro-auth__mock-sidebar" />
      <div className="kestro-auth__mock-page">
        <div className="kestro-auth__mock-line kestro-auth__mock-line--title" />
        {Array.from({ length: 9 }, (_, i) => (
          <div key={i} className="kestro-auth__mock-line" style={{ width: `${60 + ((i * 17) % 35)}%` }} />
        ))}
      </div>
    </div>
  );
}

/** The full-screen wait while the session is being restored. */
export function AuthLoader() {
  return (
    <div className="kestro-auth-loader" role="status">
      <div className="kestro-auth-loader__spinner" aria-hidden="true" />
    </div>
  );
}

/** A labelled text field of the sign-in, registration and recovery forms. */
export function AuthField({
  id,
  label,
  value,
  onChange,
  type = "text",
  autoComplete,
  autoFocus,
  invalid,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: "text" | "email" | "password";
  autoComplete?: string;
  autoFocus?: boolean;
  invalid?: boolean;
}) {
  return (
    <>
      <label htmlFor={id}>{label}</label>
      <input
        id={id}
        className="kestro-auth__input"
        type={type}
        autoComplete={autoComplete}
        autoFocus={autoFocus}
        value={value}
        aria-invalid={invalid || undefined}
        onChange={(e) => onChange(e.target.value)}
      />
    </>
  );
}

export function FormError({ children }: { children: ReactNode }) {
  return (
    <p role="alert" className="kestro-auth__error">
      {children}
    </p>
  );
}

/** "Use a password instead" / "Use a sign-in link instead", where both ways are open. */
export function MethodToggle({ passwordMode, passwordLabel, onToggle }: { passwordMode: boolean; passwordLabel: string; onToggle: () => void }) {
  const t = useT();
  return (
    <button type="button" className="kestro-auth__link-button" onClick={onToggle}>
      {passwordMode ? t("auth.use_link_instead") : passwordLabel}
    </button>
  );
}
