// Pieces of the tool panels: the selection card and the selection field built on it
// (the text a tool works on), the panel header's "More" menu, the round chip-remove
// button, the select pill, and the editor page placeholder.
import { useLayoutEffect, useRef, type KeyboardEvent, type ReactNode } from "react";
import { Select } from "radix-ui";
import { ChevronDown, MoreHorizontal, X } from "lucide-react";
import { useT } from "../core/i18n/useT.ts";
import { Button } from "./Button.tsx";
import { Kbd } from "./basics.tsx";
import { Spinner } from "./Loader.tsx";
import { Menu, MenuContent, MenuItem, MenuTrigger } from "./overlays.tsx";
import "./panelPieces.css";

export function SelectionCard({
  label,
  actions,
  footer,
  children,
}: {
  label: string;
  actions?: ReactNode;
  footer?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="k-selection" aria-label={label}>
      <header className="k-selection__header">
        <span className="k-selection__label">{label}</span>
        {actions ? <span className="k-selection__actions">{actions}</span> : null}
      </header>
      <div className="k-selection__content">{children}</div>
      {footer ? <footer className="k-selection__footer">{footer}</footer> : null}
    </section>
  );
}

export interface SelectionFieldProps {
  label: string;
  value: string;
  onChange: (value: string) => void;
  onSubmit?: () => void;
  /** Enter submits only while this holds (and a handler is given). */
  canSubmit?: boolean;
  busy?: boolean;
  multiline?: boolean;
  rows?: number;
  placeholder?: string;
  /** Shown read-only (scrolling beyond 5 lines) in place of an input. */
  sourceText?: string;
  submitLabel?: string;
  pendingLabel?: string;
  submitHint?: string;
  newLineHint?: string;
  actions?: ReactNode;
}

const MIN_ROWS = 3;

/** Enter alone submits; Shift+Enter (and Enter with Ctrl or Command) keeps its own meaning. */
export function submitsOnEnter(event: Pick<KeyboardEvent, "key" | "shiftKey" | "ctrlKey" | "metaKey" | "altKey">): boolean {
  return event.key === "Enter" && !event.shiftKey && !event.ctrlKey && !event.metaKey && !event.altKey;
}

export function SelectionField({
  label,
  value,
  onChange,
  onSubmit,
  canSubmit = true,
  busy = false,
  multiline = true,
  rows = 5,
  placeholder,
  sourceText,
  submitLabel,
  pendingLabel,
  submitHint,
  newLineHint,
  actions,
}: SelectionFieldProps) {
  const input = useRef<HTMLTextAreaElement & HTMLInputElement>(null);
  const touched = useRef(false);
  const firstMode = useRef(true);
  const submittable = Boolean(onSubmit) && canSubmit && !busy;

  // Switching between one line and several after the writer had focused the field
  // hands the focus back, with the cursor at the end.
  useLayoutEffect(() => {
    if (firstMode.current) {
      firstMode.current = false;
      return;
    }
    const element = input.current;
    if (!touched.current || !element) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
  }, [multiline]);

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement | HTMLInputElement>) => {
    if (!submitsOnEnter(event)) return;
    if (!multiline || submittable) event.preventDefault();
    if (submittable) onSubmit?.();
  };

  let footer: ReactNode;
  if (busy) {
    footer = (
      <span className="k-selection__pending" aria-live="polite">
        <Spinner /> {pendingLabel}
      </span>
    );
  } else if (submitLabel && onSubmit) {
    footer = (
      <>
        {submitHint ? <span className="k-selection__hint">{submitHint}</span> : null}
        <Button size="xs" variant="brand" disabled={!submittable} onClick={onSubmit}>
          {submitLabel}
        </Button>
      </>
    );
  } else if (submitHint || newLineHint) {
    footer = (
      <span className="k-selection__keys">
        {submitHint ? (
          <span>
            <Kbd>↵</Kbd> {submitHint}
          </span>
        ) : null}
        {multiline && newLineHint ? (
          <span>
            <Kbd>⇧↵</Kbd> {newLineHint}
          </span>
        ) : null}
      </span>
    );
  }

  const common = {
    className: "k-selection__input",
    value,
    placeholder,
    "aria-label": label,
    disabled: busy,
    onFocus: () => {
      touched.current = true;
    },
    onKeyDown,
  };
  return (
    <SelectionCard label={label} actions={actions} footer={footer}>
      {sourceText !== undefined ? (
        <div className="k-selection__source" tabIndex={0} aria-readonly="true">
          {sourceText}
        </div>
      ) : multiline ? (
        <textarea {...common} ref={input} rows={Math.max(MIN_ROWS, rows)} onChange={(e) => onChange(e.target.value)} />
      ) : (
        <input {...common} ref={input} type="text" onChange={(e) => onChange(e.target.value)} />
      )}
    </SelectionCard>
  );
}

export interface MoreMenuItem {
  id: string;
  label: string;
  disabled?: boolean;
  onSelect: () => void;
}

/** The panel header's "More" menu; nothing at all without items. */
export function MoreMenu({ items }: { items: readonly MoreMenuItem[] }) {
  const t = useT();
  if (items.length === 0) return null;
  return (
    <Menu>
      <MenuTrigger asChild>
        <Button variant="ghost" size="iconXs" aria-label={t("chrome.more")}>
          <MoreHorizontal size={16} aria-hidden="true" />
        </Button>
      </MenuTrigger>
      <MenuContent align="end">
        {items.map((item) => (
          <MenuItem key={item.id} disabled={item.disabled} onSelect={item.onSelect}>
            {item.label}
          </MenuItem>
        ))}
      </MenuContent>
    </Menu>
  );
}

/** The round "×" on a chip; `item` names what goes ("Remove English"). */
export function ChipRemoveButton({ item, onRemove }: { item: string; onRemove: () => void }) {
  const t = useT();
  return (
    <button type="button" className="k-chip-remove" aria-label={t("ui.remove_item", { item })} onClick={onRemove}>
      <X size={12} aria-hidden="true" />
    </button>
  );
}

export interface SelectPillOption {
  value: string;
  label: string;
  disabled?: boolean;
}

/** A compact pill-shaped select (a language, a tone, a style). */
export function SelectPill({
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  label: string;
  value: string;
  options: readonly SelectPillOption[];
  onChange: (value: string) => void;
  disabled?: boolean;
}) {
  return (
    <Select.Root value={value} onValueChange={onChange} disabled={disabled}>
      <Select.Trigger className="k-select-pill" aria-label={label}>
        <Select.Value />
        <Select.Icon className="k-select-pill__icon">
          <ChevronDown size={14} aria-hidden="true" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Content className="k-menu k-select-pill__content" position="popper" sideOffset={6}>
          <Select.Viewport>
            {options.map((option) => (
              <Select.Item key={option.value} value={option.value} disabled={option.disabled} className="k-menu__item">
                <Select.ItemText>{option.label}</Select.ItemText>
              </Select.Item>
            ))}
          </Select.Viewport>
        </Select.Content>
      </Select.Portal>
    </Select.Root>
  );
}

/** The editor's place while its document loads: a centred spinner, the message, a status bar. */
export function EditorPagePlaceholder({ message }: { message: string }) {
  return (
    <div className="k-editor-placeholder" aria-live="polite">
      <div className="k-editor-placeholder__body">
        <Spinner />
        <span>{message}</span>
      </div>
      <div className="k-editor-placeholder__status" aria-hidden="true">
        <span />
        <span />
      </div>
    </div>
  );
}
