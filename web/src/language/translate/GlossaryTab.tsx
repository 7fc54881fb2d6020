// The glossary tab: the writer's terms with search, a one-word lookup that offers its
// translations to save, each term's detail, and deletion after asking.
import { useEffect, useMemo, useRef, useState } from "react";
import { useQueryClient } from "@tanstack/react-query";
import { ArrowLeft, Trash2 } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { AUTO_LANGUAGE } from "../../core/i18n/languages.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { useEditorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { Input } from "../../ui/Input.tsx";
import { ConfirmDialog } from "../../ui/overlays.tsx";
import { Spinner } from "../../ui/Loader.tsx";
import { cachedTranslate, type TranslateResult, type TranslateVariant } from "./translateClient.ts";
import { useGlossary, useGlossaryChange, type GlossaryEntry } from "./glossary.ts";
import { translateStore } from "./translateStore.ts";
import { copyText } from "./copyText.ts";

export const LOOKUP_DELAY_MS = 450;

/** A query the lookup may translate: one word that is not a term yet. */
export function lookupWord(query: string, entries: readonly GlossaryEntry[]): string | null {
  const word = query.trim();
  if (word === "" || /\s/u.test(word)) return null;
  const lower = word.toLowerCase();
  return entries.some((e) => e.sourceText.trim().toLowerCase() === lower) ? null : word;
}

/** The selection as a search: one word, without punctuation or symbols at its ends. */
function selectedWord(text: string): string {
  const word = text.trim();
  if (word === "" || /\s/u.test(word)) return "";
  return word.replace(/^[\p{P}\p{S}]+|[\p{P}\p{S}]+$/gu, "");
}

/** A term's translations as chips to copy (or save, where the caller offers it). */
export function VariantsCard({ title, variants, onAdd, onClose }: { title: string; variants: readonly TranslateVariant[]; onAdd?: (v: TranslateVariant) => void; onClose?: () => void }) {
  const t = useT();
  return (
    <section className="kt-card" data-glossary-variants="">
      <header className="kt-result__head">
        <strong>{title}</strong>
        {onClose ? (
          <Button size="xxs" variant="ghost" onClick={onClose}>
            {t("translate.glossary_close")}
          </Button>
        ) : null}
      </header>
      <ul className="kt-chips">
        {variants.map((v) => (
          <li key={v.text} className="kt-chip" data-translate-variant={v.text}>
            <span className="kt-chip__text">
              {v.prefixWord ? <span className="kt-muted">{v.prefixWord} </span> : null}
              <strong>{v.text}</strong>
            </span>
            <span className="kt-actions">
              {onAdd ? (
                <Button size="xxs" variant="soft_primary" onClick={() => onAdd(v)}>
                  {t("translate.add_to_glossary")}
                </Button>
              ) : null}
              <Button size="xxs" variant="ghost" onClick={() => void copyText(v.text, t)}>
                {t("translate.copy")}
              </Button>
            </span>
          </li>
        ))}
      </ul>
    </section>
  );
}

function EntryDetail({ entry, onBack }: { entry: GlossaryEntry; onBack: () => void }) {
  const t = useT();
  const queryClient = useQueryClient();
  const [fetched, setFetched] = useState<TranslateResult | null>(null);
  const [failed, setFailed] = useState(false);
  const stored = entry.variants && entry.variants.length > 0 ? entry.variants : null;
  useEffect(() => {
    if (stored) return;
    let live = true;
    cachedTranslate(queryClient, { text: entry.sourceText, source_language: entry.sourceLang, target_language: entry.targetLang, request_type: "word", include_variants: true, variants: 20 })
      .then((r) => live && setFetched(r))
      .catch(() => live && setFailed(true));
    return () => {
      live = false;
    };
  }, [entry.id]);
  const variants = stored ?? fetched?.variants ?? null;
  return (
    <div className="kt-detail" data-glossary-detail={entry.id}>
      <Button size="xs" variant="ghost" onClick={onBack} leadingIcon={<ArrowLeft size={12} aria-hidden="true" />}>
        {t("settings.account.back")}
      </Button>
      <p>
        <strong>{entry.sourceText}</strong> → {entry.preferredTranslation} <span className="kt-muted kt-small">{entry.sourceLang}→{entry.targetLang}</span>
      </p>
      {variants ? <VariantsCard title={entry.sourceText} variants={variants} /> : failed ? <p role="alert">{t("translate.failed_title")}</p> : <Spinner />}
    </div>
  );
}

export function GlossaryTab() {
  const t = useT();
  const queryClient = useQueryClient();
  const glossary = useGlossary();
  const { save, remove } = useGlossaryChange();
  const selected = useEditorStore((s) => (s.selectionEmpty ? "" : s.selectedText));
  const target = useEditorStore((s) => s.targetTranslationLanguage);
  const source = translateStore((s) => s.sourceTranslationLanguage);
  const [query, setQuery] = useState(() => selectedWord(selected));
  const [lookup, setLookup] = useState<{ word: string; result: TranslateResult | null; failed: boolean } | null>(null);
  const [deleting, setDeleting] = useState<GlossaryEntry | null>(null);
  const [open, setOpen] = useState<GlossaryEntry | null>(null);
  // The dialog stays open, its buttons disabled, until the delete has answered.
  const busy = useRef(false);
  const entries = glossary.data ?? [];
  const word = lookupWord(query, entries);

  useEffect(() => {
    setLookup(null);
    if (!word) return;
    let live = true;
    const timer = setTimeout(() => {
      setLookup({ word, result: null, failed: false });
      cachedTranslate(queryClient, {
        text: word,
        ...(source !== AUTO_LANGUAGE ? { source_language: source } : {}),
        target_language: target,
        request_type: "word",
        include_variants: true,
        variants: 20,
      })
        .then((result) => live && setLookup({ word, result, failed: false }))
        .catch(() => live && setLookup({ word, result: null, failed: true }));
    }, LOOKUP_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [word, source, target, queryClient]);

  const shown = useMemo(() => {
    const q = query.trim().toLowerCase();
    return q === "" ? entries : entries.filter((e) => e.sourceText.toLowerCase().includes(q) || e.preferredTranslation.toLowerCase().includes(q));
  }, [entries, query]);

  const add = (variant: TranslateVariant) => {
    if (!lookup?.result) return;
    const detected = lookup.result.detected_language;
    const sourceLang = source !== AUTO_LANGUAGE ? source : detected !== "und" ? detected : "en";
    save.mutate(
      { sourceText: lookup.word, sourceLang, preferredTranslation: variant.text, targetLang: target, context: null, variants: lookup.result.variants },
      {
        onSuccess: () => setQuery(""),
        onError: () => addNotification({ type: "error", title: t("translate.glossary_title"), message: t("translate.glossary_add_failed") }),
      },
    );
  };

  if (open) return <EntryDetail entry={open} onBack={() => setOpen(null)} />;
  return (
    <div className="kt-tab" data-glossary-tab="">
      <p className="kt-small kt-muted">{t("module.glossary_hint")}</p>
      <Input value={query} onChange={(e) => setQuery(e.target.value)} placeholder={t("translate.glossary_search")} aria-label={t("translate.glossary_search")} />
      {lookup ? (
        lookup.failed ? (
          <p role="alert">{t("translate.failed_title")}</p>
        ) : !lookup.result ? (
          <Spinner />
        ) : lookup.result.variants.length === 0 ? (
          <p className="kt-muted">{t("translate.glossary_lookup_empty")}</p>
        ) : (
          <VariantsCard title={lookup.word} variants={lookup.result.variants} onAdd={add} onClose={() => setLookup(null)} />
        )
      ) : null}
      {shown.length > 0 ? (
        <table className="kt-table">
          <thead>
            <tr>
              <th>{t("translate.glossary_word")}</th>
              <th>{t("translate.glossary_translation")}</th>
              <th>{t("translate.glossary_lang")}</th>
              <th />
            </tr>
          </thead>
          <tbody>
            {shown.map((entry) => (
              <tr
                key={entry.id}
                tabIndex={0}
                data-glossary-entry={entry.id}
                onClick={() => setOpen(entry)}
                onKeyDown={(e) => {
                  if (e.key === "Enter" && e.target === e.currentTarget) setOpen(entry);
                }}
              >
                <td>{entry.sourceText}</td>
                <td>{entry.preferredTranslation}</td>
                <td className="kt-muted">
                  {entry.sourceLang}→{entry.targetLang}
                </td>
                <td>
                  <Button
                    size="iconXs"
                    variant="ghost"
                    aria-label={t("translate.glossary_delete")}
                    onClick={(e) => {
                      e.stopPropagation();
                      setDeleting(entry);
                    }}
                  >
                    <Trash2 size={12} aria-hidden="true" />
                  </Button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : !lookup && !glossary.isLoading ? (
        <div className="kt-empty">
          <strong>{t("translate.glossary_empty")}</strong>
          <p className="kt-small kt-muted">{t("translate.glossary_empty_hint")}</p>
        </div>
      ) : null}
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(next) => {
          if (!next && !busy.current) setDeleting(null);
        }}
        title={t("translate.glossary_delete_confirm_title")}
        description={t("translate.glossary_delete_confirm_message", { term: deleting?.sourceText ?? "" })}
        tone="destructive"
        cancelLabel={t("translate.glossary_delete_cancel")}
        confirmLabel={t("translate.glossary_delete")}
        confirmDisabled={remove.isPending}
        onConfirm={() => {
          if (!deleting || busy.current) return;
          busy.current = true;
          remove.mutate(deleting.id, {
            onSettled: () => {
              busy.current = false;
              setDeleting(null);
            },
            onError: (error) => addNotification({ type: "error", title: t("translate.glossary_title"), message: error instanceof Error ? error.message : String(error) }),
          });
        }}
      />
    </div>
  );
}
