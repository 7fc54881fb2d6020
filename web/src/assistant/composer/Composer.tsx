// The assistant's composer, shared by the chat panel and the inline composer: the
// draft, the "/" skill menu, the chosen skill's chip and its missing parameters, send
// and stop. Escape in the skill menu closes it and drops only the "/" token the writer
// typed; the rest of the draft stays.
import { useEffect, useMemo, useRef, useState, type ClipboardEvent, type DragEvent, type KeyboardEvent, type ReactNode } from "react";
import { ArrowUp, Square, X } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { filterSkills, missingParam, skillDisplayText, type SkillDefinition } from "../skills/skills.ts";
import { slashTokenAt, withoutToken, type SlashToken } from "./slashToken.ts";

export interface ComposerSubmit {
  prompt: string;
  skill: SkillDefinition | null;
  params: Record<string, string>;
}

export interface ComposerProps {
  value: string;
  onChange(text: string): void;
  onSubmit(submit: ComposerSubmit): void;
  onStop(): void;
  onEscape?(): void;
  streaming: boolean;
  disabled?: boolean;
  skills: SkillDefinition[];
  label: string;
  placeholder: string;
  autoFocus?: boolean;
  /** Marks the field the workspace's focus hotkeys look for. */
  primary?: boolean;
  /** What the next message carries (mentions, passage, files), shown above the field. */
  above?: ReactNode;
  /** Controls beside the send button: the add menu, the scope. */
  tools?: ReactNode;
  /** Files pasted or dropped into the field (images); without it they are left to the browser. */
  onFiles?(files: File[]): void;
  /** An attachment is still uploading: nothing can be sent yet. */
  busy?: boolean;
}

export function Composer(props: ComposerProps) {
  const t = useT();
  const { value, onChange, streaming, disabled = false, skills } = props;
  const field = useRef<HTMLTextAreaElement>(null);
  const [token, setToken] = useState<SlashToken | null>(null);
  const [active, setActive] = useState(0);
  const [skill, setSkill] = useState<SkillDefinition | null>(null);
  const [params, setParams] = useState<Record<string, string>>({});

  useEffect(() => {
    if (props.autoFocus) field.current?.focus();
  }, [props.autoFocus]);

  const matches = useMemo(() => (token ? filterSkills(skills, token.query) : []), [token, skills]);
  const asking = skill ? missingParam(skill, params) : null;
  const canSend = !streaming && !disabled && !props.busy && !asking && (value.trim() !== "" || skill !== null);

  const readToken = (text: string, caret: number) => {
    const next = slashTokenAt(text, caret);
    setToken(next);
    if (next?.query !== token?.query) setActive(0);
  };

  const pick = (chosen: SkillDefinition) => {
    if (!token) return;
    const rest = withoutToken(value, token);
    onChange(rest.text);
    setToken(null);
    setSkill(chosen);
    const defaults: Record<string, string> = {};
    for (const p of chosen.params ?? []) if (p.default) defaults[p.key] = p.default;
    setParams(defaults);
    requestAnimationFrame(() => field.current?.setSelectionRange(rest.caret, rest.caret));
  };

  const send = () => {
    if (!canSend) return;
    props.onSubmit({ prompt: value, skill, params });
    setSkill(null);
    setParams({});
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (token) {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        if (matches.length > 0) setActive((i) => (i + (event.key === "ArrowDown" ? 1 : matches.length - 1)) % matches.length);
        return;
      }
      if ((event.key === "Enter" || event.key === "Tab") && matches[active]) {
        event.preventDefault();
        pick(matches[active]!);
        return;
      }
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        const rest = withoutToken(value, token);
        onChange(rest.text);
        setToken(null);
        return;
      }
    }
    if (event.key === "Escape" && props.onEscape) {
      event.preventDefault();
      props.onEscape();
      return;
    }
    if (event.key === "Backspace" && value === "" && skill) {
      event.preventDefault();
      setSkill(null);
      setParams({});
      return;
    }
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      send();
    }
  };

  const takeFiles = (files: FileList | null | undefined, event: ClipboardEvent | DragEvent) => {
    const images = [...(files ?? [])].filter((f) => f.type.startsWith("image/"));
    if (!props.onFiles || images.length === 0) return;
    event.preventDefault();
    props.onFiles(images);
  };

  const placeholder = skill ? t("cowriter.composer.skill_placeholder", { slug: skill.slug }) : props.placeholder;

  return (
    <div className="cw-composer">
      {token && (
        <div className="cw-skill-menu" role="listbox" aria-label={t("cowriter.composer.skills")}>
          {matches.length === 0 ? (
            <p className="cw-skill-menu__empty">{t("cowriter.composer.no_skill")}</p>
          ) : (
            matches.map((s, i) => (
              <button
                key={s.id}
                type="button"
                role="option"
                aria-selected={i === active}
                className="cw-skill-menu__item"
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => pick(s)}
              >
                <code>/{s.slug}</code> <span>{s.label}</span>
                {s.description && <small>{s.description}</small>}
              </button>
            ))
          )}
        </div>
      )}
      {skill && asking && (
        <div className="cw-skill-question" role="group" aria-label={asking.label}>
          <strong>{asking.label}</strong>
          {(asking.options ?? []).map((o) => (
            <button key={o.value} type="button" className="cw-card__action" onClick={() => setParams((p) => ({ ...p, [asking.key]: o.value }))}>
              {o.label}
            </button>
          ))}
        </div>
      )}
      {skill && (
        <span className="cw-skill-chip" data-testid="skill-chip">
          {skillDisplayText(skill, params)}
          <button type="button" aria-label={t("cowriter.composer.remove_skill")} onClick={() => (setSkill(null), setParams({}))}>
            <X size={12} aria-hidden />
          </button>
        </span>
      )}
      {props.above}
      <div className="cw-composer__row">
        <textarea
          ref={field}
          rows={2}
          value={value}
          disabled={disabled}
          aria-label={props.label}
          placeholder={placeholder}
          {...(props.primary ? { "data-cowriter-composer": "" } : {})}
          onChange={(e) => {
            onChange(e.target.value);
            readToken(e.target.value, e.target.selectionStart);
          }}
          onSelect={(e) => readToken(e.currentTarget.value, e.currentTarget.selectionStart)}
          onKeyDown={onKeyDown}
          onPaste={(e) => takeFiles(e.clipboardData?.files, e)}
          onDrop={(e) => takeFiles(e.dataTransfer?.files, e)}
        />
        {streaming ? (
          <button type="button" className="cw-composer__send" aria-label={t("cowriter.composer.stop")} title={t("cowriter.composer.stop")} onClick={props.onStop}>
            <Square size={14} aria-hidden />
          </button>
        ) : (
          <button type="button" className="cw-composer__send" aria-label={t("cowriter.composer.send")} disabled={!canSend} onClick={send}>
            <ArrowUp size={16} aria-hidden />
          </button>
        )}
      </div>
      {props.tools && <div className="cw-composer__tools">{props.tools}</div>}
    </div>
  );
}
