// The pieces every settings section is built from: a titled group, a row with a
// title, subtitle and control on the right, a switch, and a segmented choice.
import { Switch as SwitchPrimitive } from "radix-ui";
import type { ReactNode } from "react";

export function SettingsGroup({ title, description, children }: { title?: string; description?: ReactNode; children: ReactNode }) {
  return (
    <section className="ks-group">
      {title ? <h3 className="ks-group__title">{title}</h3> : null}
      {description ? <p className="ks-group__description">{description}</p> : null}
      <div className="ks-group__body">{children}</div>
    </section>
  );
}

export function SettingsRow({
  title,
  subtitle,
  control,
  htmlFor,
}: {
  title: ReactNode;
  subtitle?: ReactNode;
  control?: ReactNode;
  htmlFor?: string;
}) {
  return (
    <div className="ks-row">
      <div className="ks-row__text">
        {htmlFor ? (
          <label className="ks-row__title" htmlFor={htmlFor}>
            {title}
          </label>
        ) : (
          <span className="ks-row__title">{title}</span>
        )}
        {subtitle ? <span className="ks-row__subtitle">{subtitle}</span> : null}
      </div>
      {control ? <div className="ks-row__control">{control}</div> : null}
    </div>
  );
}

export function Switch({
  checked,
  onChange,
  label,
  disabled,
  id,
}: {
  checked: boolean;
  onChange: (checked: boolean) => void;
  label: string;
  disabled?: boolean;
  id?: string;
}) {
  return (
    <SwitchPrimitive.Root id={id} className="ks-switch" checked={checked} onCheckedChange={onChange} disabled={disabled} aria-label={label}>
      <SwitchPrimitive.Thumb className="ks-switch__thumb" />
    </SwitchPrimitive.Root>
  );
}

export interface Choice<V extends string> {
  value: V;
  label: string;
  style?: React.CSSProperties;
}

/** A row of mutually exclusive buttons. */
export function ChoiceButtons<V extends string>({
  label,
  value,
  choices,
  onChange,
  disabled,
}: {
  label: string;
  value: V;
  choices: readonly Choice<V>[];
  onChange: (value: V) => void;
  disabled?: boolean;
}) {
  return (
    <div className="ks-choices" role="radiogroup" aria-label={label}>
      {choices.map((choice) => (
        <button
          key={choice.value}
          type="button"
          role="radio"
          aria-checked={choice.value === value}
          disabled={disabled}
          className="ks-choices__item"
          data-state={choice.value === value ? "on" : "off"}
          style={choice.style}
          onClick={() => onChange(choice.value)}
        >
          {choice.label}
        </button>
      ))}
    </div>
  );
}

/** A section whose owner is not built yet: it says so, and offers nothing that does nothing. */
export function NotBuiltSection({ name }: { name: string }) {
  return <p className="ks-not-built">{name}</p>;
}
