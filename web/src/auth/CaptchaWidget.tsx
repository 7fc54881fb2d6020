// The bot challenge, rendered only when its site key is set. The vendor's script is
// loaded once per page; a failed load or render offers a fresh try.
import { useEffect, useRef, useState } from "react";
import { useT } from "../core/i18n/useT.ts";

const env = import.meta.env as Record<string, string | undefined>;
export const CAPTCHA_SITE_KEY = env.VITE_KESTRO_CAPTCHA_SITE_KEY?.trim() ?? "";
const SCRIPT_URL = "https://challenges.cloudflare.com/turnstile/v0/api.js?render=explicit";

interface Turnstile {
  render(el: HTMLElement, options: Record<string, unknown>): string;
  remove(id: string): void;
}

declare global {
  interface Window {
    turnstile?: Turnstile;
  }
}

let scriptPromise: Promise<Turnstile> | null = null;

function loadScript(): Promise<Turnstile> {
  if (!scriptPromise) {
    scriptPromise = new Promise<Turnstile>((resolve, reject) => {
      const script = document.createElement("script");
      script.src = SCRIPT_URL;
      script.async = true;
      script.onload = () => (window.turnstile ? resolve(window.turnstile) : reject(new Error("turnstile script failed")));
      script.onerror = () => {
        script.remove();
        scriptPromise = null;
        reject(new Error("turnstile script failed"));
      };
      document.head.appendChild(script);
    });
  }
  return scriptPromise;
}

export function captchaEnabled(): boolean {
  return CAPTCHA_SITE_KEY !== "";
}

export function CaptchaWidget({
  action,
  onVerify,
  onExpire,
  onError,
}: {
  action: string;
  onVerify: (token: string) => void;
  onExpire: () => void;
  onError?: () => void;
}) {
  const t = useT();
  const host = useRef<HTMLDivElement>(null);
  const [attempt, setAttempt] = useState(0);
  const [failed, setFailed] = useState(false);
  const handlers = useRef({ onVerify, onExpire, onError });
  handlers.current = { onVerify, onExpire, onError };

  useEffect(() => {
    let widget: string | null = null;
    let live = true;
    setFailed(false);
    loadScript()
      .then((turnstile) => {
        if (!live || !host.current) return;
        widget = turnstile.render(host.current, {
          sitekey: CAPTCHA_SITE_KEY,
          theme: "auto",
          action,
          callback: (token: string) => handlers.current.onVerify(token),
          "expired-callback": () => handlers.current.onExpire(),
          "error-callback": () => {
            setFailed(true);
            handlers.current.onError?.();
          },
        });
      })
      .catch(() => {
        if (!live) return;
        setFailed(true);
        handlers.current.onError?.();
      });
    return () => {
      live = false;
      if (widget) window.turnstile?.remove(widget);
    };
  }, [action, attempt]);

  return (
    <div className="kestro-auth__captcha">
      <div ref={host} />
      {failed ? (
        <div role="alert" className="kestro-auth__captcha-error">
          <p>{t("auth.captcha_error")}</p>
          <button type="button" className="kestro-auth__link-button" onClick={() => setAttempt((n) => n + 1)}>
            {t("auth.captcha_retry")}
          </button>
        </div>
      ) : null}
    </div>
  );
}
