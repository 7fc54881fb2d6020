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
  const [providers, setProviders] = useState<SocialProvider[]>([]);
  useEffect(() => {
    let live = true;
    void offeredProviders().then((list) => live && setProviders(list));
    return () => {
      live = false;
    };
  }, []);
  return (
    <div className="kestro-auth__social">
      {providers.map((provider) => (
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
