// What a synonym lookup shows, in the panel's tab and in the popover alike: the register
// chips, loading bars, the error, "none", or the suggestions.
import { Copy } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { Badge, Skeleton } from "../../ui/basics.tsx";
import { REGISTERS, type Register } from "./rules.ts";
import type { Synonym } from "./paraphraseClient.ts";
import type { SynonymLookup } from "./synonymLookup.ts";

export function SynonymList({
  word,
  lookup,
  register,
  onRegister,
  onUse,
  onCopy,
  onSave,
}: {
  word: string;
  lookup: SynonymLookup;
  register: Register | null;
  onRegister(register: Register): void;
  onUse?: (s: Synonym) => void;
  onCopy?: (s: Synonym) => void;
  onSave?: (s: Synonym) => void;
}) {
  const t = useT();
  const shown = register ?? "neutral";
  return (
    <div className="kp-syn" data-synonyms-for={word}>
      <div className="kp-registers" role="radiogroup" aria-label={t("synonyms.register.label")}>
        {REGISTERS.map((r) => (
          <button key={r} type="button" role="radio" aria-checked={r === shown} className="kp-chip" title={t(`synonyms.register.${r}.desc`)} onClick={() => onRegister(r)}>
            {t(`synonyms.register.${r}`)}
          </button>
        ))}
      </div>
      {lookup.loading ? (
        <div className="kp-loading" aria-live="polite" aria-label={t("module.working.choosing_words")}>
          <Skeleton className="kp-bar" />
          <Skeleton className="kp-bar" />
          <Skeleton className="kp-bar" />
        </div>
      ) : lookup.error ? (
        <p className="kt-small kt-warning" role="alert">
          {lookup.error}
        </p>
      ) : lookup.answer && lookup.answer.suggestions.length === 0 ? (
        <div>
          <strong className="kt-small">{t("synonyms.empty")}</strong>
          <p className="kt-small kt-muted">{t("synonyms.empty_hint")}</p>
        </div>
      ) : lookup.answer ? (
        <>
          <ul className="kp-suggestions">
            {lookup.answer.suggestions.map((s) => (
              <li key={`${s.word}:${s.register}`} className="kp-suggestion" data-synonym={s.word}>
                <span className="kp-suggestion__head">
                  {onUse ? (
                    <button type="button" className="kp-suggestion__word" onClick={() => onUse(s)}>
                      {s.word}
                    </button>
                  ) : (
                    <strong>{s.word}</strong>
                  )}
                  <Badge variant="outline">{REGISTERS.includes(s.register as Register) ? t(`synonyms.register.${s.register}`) : s.register}</Badge>
                </span>
                {s.nuance ? <span className="kt-small kt-muted">{s.nuance}</span> : null}
                {s.gloss ? <span className="kt-small kt-muted">{s.gloss}</span> : null}
                <span className="kt-actions">
                  {onUse ? (
                    <Button size="xxs" variant="soft_primary" onClick={() => onUse(s)}>
                      {t("synonyms.use")}
                    </Button>
                  ) : null}
                  {onCopy ? (
                    <Button size="xxs" variant="ghost" onClick={() => onCopy(s)} leadingIcon={<Copy size={12} aria-hidden="true" />}>
                      {t("paraphrase.copy")}
                    </Button>
                  ) : null}
                  {onSave ? (
                    <Button size="xxs" variant="ghost" onClick={() => onSave(s)}>
                      {t("synonyms.save_to_glossary")}
                    </Button>
                  ) : null}
                </span>
              </li>
            ))}
          </ul>
          {lookup.answer.cached ? <p className="kt-small kt-muted">{t("synonyms.cached")}</p> : null}
        </>
      ) : null}
    </div>
  );
}
