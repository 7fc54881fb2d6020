// One full-width button per social provider the identity service offers.
import { useEffect, useState } from "react";
import { useT } from "../core/i18n/useT.ts";
import { offeredProviders, type SocialProvider } from "./signIn.ts";

export const PROVIDER_LABEL_KEYS: Record<SocialProvider, string> = {
  google: "auth.continue_google",
  apple: "auth.continue_apple",
  azure: "auth.continue_microsoft",
  facebook: "auth.continue_facebook",
};

export const PROVIDER_NAMES: Record<SocialProvider, string> = {
  google: "Google",
  apple: "Apple",
  azure: "Microsoft",
  facebook: "Facebook",
};

export function SocialButtons({ disabled, onSelect }: { disabled: boolean; onSelect: (p: SocialProvider) => void }) {
  const t = useT();
  // null while the identity service has not answered: one button's place is kept, so
  // the form below does not jump when the usual Google button arrives.
  const [providers, setProviders] = useState<SocialProvider[] | null>(null);
  useEffect(() => {
    let live = true;
    void offeredProviders().then((list) => live && setProviders(list));
    return () => {
      live = false;
    };
  }, []);
  return (
    <div className="kestro-auth__social">
      {providers === null ? (
        // Built like a button (mark and one line of text), so it has a button's height.
        <div className="kestro-auth__button kestro-auth__button--placeholder" aria-hidden="true">
          <span className="kestro-auth__provider-mark" />
          {"\u00a0"}
        </div>
      ) : null}
      {(providers ?? []).map((provider) => (
        <button
          key={provider}
          type="button"
          className={`kestro-auth__button kestro-auth__button--social${provider === "google" ? " kestro-auth__button--primary-social" : ""}`}
          disabled={disabled}
          onClick={() => onSelect(provider)}
        >
          <span className={`kestro-auth__provider-mark kestro-auth__provider-mark--${provider}`} aria-hidden="true">
            {PROVIDER_NAMES[provider][0]}
          </span>
          {t(PROVIDER_LABEL_KEYS[provider])}
        </button>
      ))}
    </div>
  );
}
