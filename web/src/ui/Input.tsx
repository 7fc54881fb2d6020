import { forwardRef, useSyncExternalStore, type InputHTMLAttributes } from "react";
import { X } from "lucide-react";
import { useT } from "../core/i18n/useT.ts";
import "./kit.css";

const COARSE = "(pointer: coarse)";

function subscribeCoarse(onChange: () => void) {
  if (typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(COARSE);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}
const isCoarse = () => typeof window.matchMedia === "function" && window.matchMedia(COARSE).matches;

export interface InputProps extends InputHTMLAttributes<HTMLInputElement> {
  /** With a handler, touch screens get a clear button while the field has a value. */
  onClear?: () => void;
  invalid?: boolean;
}

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input(
  { onClear, invalid, className, value, ...rest },
  ref,
) {
  const t = useT();
  const touch = useSyncExternalStore(subscribeCoarse, isCoarse, () => false);
  const showClear = Boolean(onClear) && touch && value !== undefined && value !== null && String(value) !== "";
  return (
    <span className="k-input-wrap">
      <input
        ref={ref}
        className={["k-input", className].filter(Boolean).join(" ")}
        aria-invalid={invalid ? true : undefined}
        value={value}
        {...rest}
      />
      {showClear ? (
        <button type="button" className="k-input__clear" aria-label={t("ui.clear")} onClick={onClear}>
          <X size={14} aria-hidden="true" />
        </button>
      ) : null}
    </span>
  );
});
