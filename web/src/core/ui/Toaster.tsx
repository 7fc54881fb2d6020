import { useShallow } from "zustand/react/shallow";
import { useT } from "../i18n/useT.ts";
import "./toaster.css";
import { toastStore } from "./toastStore.ts";

/** How many toasts are on screen at once; the rest wait in the queue by priority. */
const VISIBLE = 5;

/** The one toast surface, bottom-left; renders the head of the store's queue. */
export function Toaster() {
  const t = useT();
  const toasts = toastStore(useShallow((s) => s.notifications.slice(0, VISIBLE)));
  const remove = toastStore((s) => s.removeNotification);
  return (
    <section className="kestro-toaster" aria-label={t("toast.region")}>
      <ol>
        {toasts.map((toast) => (
          <li
            key={toast.id}
            className="kestro-toast"
            data-type={toast.type}
            role={toast.type === "error" ? "alert" : "status"}
          >
            <div className="kestro-toast__body">
              <p className="kestro-toast__title">{toast.title}</p>
              {toast.message ? <p className="kestro-toast__message">{toast.message}</p> : null}
            </div>
            {toast.action ? (
              <button
                type="button"
                className="kestro-toast__action"
                onClick={() => {
                  toast.action?.onClick();
                  remove(toast.id);
                }}
              >
                {toast.action.label}
              </button>
            ) : null}
            <button
              type="button"
              className="kestro-toast__close"
              aria-label={t("toast.dismiss")}
              onClick={() => remove(toast.id)}
            >
              ×
            </button>
          </li>
        ))}
      </ol>
    </section>
  );
}
