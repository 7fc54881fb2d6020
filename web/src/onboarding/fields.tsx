// Pieces the wizard, the compact gate, the prompt and the set-up offer share: their
// dialog frame, the native and target language choices and the occupation choice.
import { useId, type ReactNode } from "react";
import { supportedLanguages } from "../core/i18n/languages.ts";
import { useT } from "../core/i18n/useT.ts";
import { NATIVE_OTHER, isSameLanguage, nativeLanguageOptions, targetLanguageOptions } from "../language/index.ts";
import type { Occupation } from "./steps.ts";

export interface LanguagePair {
  native: string;
  target: string;
}

/** Choosing a native language equal to the target (other than English) clears the target. */
export function withNative(pair: LanguagePair, native: string): LanguagePair {
  return { native, target: isSameLanguage(native, pair.target) ? "" : pair.target };
}

export function LanguageSelect({
  label,
  value,
  onChange,
  options,
  withOther = false,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  options: readonly { code: string; nativeName: string; flag: string }[];
  withOther?: boolean;
}) {
  const t = useT();
  const id = useId();
  return (
    <div className="ko-field">
      <label htmlFor={id} className="ko-field__label">
        {label}
      </label>
      <select id={id} className="ko-select" value={value} onChange={(e) => onChange(e.target.value)}>
        <option value="" disabled>
          {t("onboarding.choose_language")}
        </option>
        {options.map((option) => (
          <option key={option.code} value={option.code}>
            {`${option.flag} ${option.nativeName}`}
          </option>
        ))}
        {withOther ? <option value={NATIVE_OTHER}>{t("onboarding.native_other")}</option> : null}
      </select>
    </div>
  );
}

/** The two language choices: native from the long list (with "other"), target from the writing languages. */
export function LanguageFields({
  pair,
  onChange,
  nativeLabelKey = "onboarding.wizard.native_label",
  targetLabelKey = "onboarding.wizard.target_label",
  nativeFromWritingLanguages = false,
}: {
  pair: LanguagePair;
  onChange: (pair: LanguagePair) => void;
  nativeLabelKey?: string;
  targetLabelKey?: string;
  /** The set-up offer asks among the writing languages only. */
  nativeFromWritingLanguages?: boolean;
}) {
  const t = useT();
  return (
    <div className="ko-fields">
      <LanguageSelect
        label={t(nativeLabelKey)}
        value={pair.native}
        onChange={(native) => onChange(withNative(pair, native))}
        options={nativeFromWritingLanguages ? supportedLanguages : nativeLanguageOptions}
        withOther={!nativeFromWritingLanguages}
      />
      <LanguageSelect
        label={t(targetLabelKey)}
        value={pair.target}
        onChange={(target) => onChange({ ...pair, target })}
        options={targetLanguageOptions(pair.native)}
      />
    </div>
  );
}

export function OccupationChoice({
  choices,
  value,
  onChange,
  labelKey = "onboarding.occupation_question",
}: {
  choices: readonly Occupation[];
  value: string;
  onChange: (value: Occupation) => void;
  labelKey?: string;
}) {
  const t = useT();
  const name = useId();
  return (
    <fieldset className="ko-choices">
      <legend className="ko-field__label">{t(labelKey)}</legend>
      <div className="ko-choices__grid">
        {choices.map((occupation) => (
          <label key={occupation} className="ko-choice" data-checked={value === occupation ? "true" : undefined}>
            <input type="radio" name={name} value={occupation} checked={value === occupation} onChange={() => onChange(occupation)} />
            <span>{t(`onboarding.occupation.${occupation}`)}</span>
          </label>
        ))}
      </div>
    </fieldset>
  );
}

/** A modal that only its own buttons end: Escape and clicks outside do nothing. */
export function UnclosableDialog({ className, labelledBy, children }: { className: string; labelledBy: string; children: ReactNode }) {
  return (
    <div
      className={className}
      role="dialog"
      aria-modal="true"
      aria-labelledby={labelledBy}
      onKeyDown={(e) => {
        if (e.key === "Escape") e.preventDefault();
      }}
    >
      {children}
    </div>
  );
}
