// Any style of the repository: search 250 ms after typing stops, thirty at a time, and a
// live preview of the style under the pointer or the keyboard focus.
import { useEffect, useState } from "react";
import { Dialog } from "radix-ui";
import { Check, X } from "lucide-react";
import { useQuery } from "@tanstack/react-query";
import { useT } from "../../core/i18n/useT.ts";
import { Button } from "../../ui/Button.tsx";
import { Input } from "../../ui/Input.tsx";
import { previewStyle, searchStyles } from "../citationsApi.ts";
import { ReferenceText } from "./ReferenceText.tsx";

export function StylePicker({
  open,
  onOpenChange,
  current,
  locale,
  onChoose,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  current: string | null;
  locale: string | null;
  onChoose(styleId: string | null): void;
}) {
  const t = useT();
  const [query, setQuery] = useState("");
  const [debounced, setDebounced] = useState("");
  const [previewId, setPreviewId] = useState<string | null>(null);
  useEffect(() => {
    const timer = setTimeout(() => setDebounced(query.trim()), 250);
    return () => clearTimeout(timer);
  }, [query]);
  const styles = useQuery({
    queryKey: ["citations", "styles", debounced],
    queryFn: ({ signal }) => searchStyles(debounced, 30, signal),
    enabled: open,
    staleTime: 300_000,
  });
  const preview = useQuery({
    queryKey: ["citations", "style-preview", previewId ?? "", locale ?? ""],
    queryFn: () => previewStyle(previewId!, locale),
    enabled: open && previewId !== null,
    staleTime: 1_800_000,
    retry: false,
  });
  const choose = (id: string | null) => {
    onOpenChange(false);
    onChoose(id);
  };
  const total = styles.data?.total;
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content className="k-dialog ksp" data-style-picker="">
          <header className="kcp__head">
            <Dialog.Title className="k-dialog__title">{t("citation.style_picker_title")}</Dialog.Title>
            <span className="kcp__badge">{t("citation.style_picker_badge", { total: total ?? "…" })}</span>
            <Dialog.Close asChild>
              <Button variant="ghost" size="iconSm" aria-label={t("citation.dialog_cancel")}>
                <X size={16} aria-hidden="true" />
              </Button>
            </Dialog.Close>
          </header>
          <Dialog.Description className="k-dialog__description">{t("citation.style_picker_subtitle", { total: total ?? "…" })}</Dialog.Description>
          <Input value={query} onChange={(e) => setQuery(e.target.value)} placeholder={t("citation.style_picker_placeholder")} aria-label={t("citation.style_picker_placeholder")} data-style-search="" />
          <div className="ksp__columns">
            <ul className="ksp__list">
              <li>
                <button type="button" className="kcp__choice" onClick={() => choose(null)}>
                  {current === null ? <Check size={14} aria-hidden="true" /> : null}
                  {t("citation.style_picker_default")}
                </button>
              </li>
              {(styles.data?.styles ?? []).map((s) => (
                <li key={s.id}>
                  <button
                    type="button"
                    className="kcp__choice"
                    data-style-id={s.id}
                    onMouseEnter={() => setPreviewId(s.id)}
                    onFocus={() => setPreviewId(s.id)}
                    onClick={() => choose(s.id)}
                  >
                    {current === s.id ? <Check size={14} aria-hidden="true" /> : null}
                    <strong>{s.title}</strong>
                    {s.shortTitle && s.shortTitle !== s.title ? <span className="kcp__muted">{s.shortTitle}</span> : null}
                    {s.bundled ? <span className="kcp__badge">{t("citation.style_picker_bundled")}</span> : null}
                    <span className="kcp__muted">{s.format}</span>
                  </button>
                </li>
              ))}
              {styles.data && styles.data.styles.length === 0 ? (
                <li className="kcp__empty">
                  <strong>{t("citation.style_picker_empty")}</strong>
                  <p>{t("citation.style_picker_empty_hint")}</p>
                </li>
              ) : null}
            </ul>
            <aside className="ksp__preview" aria-live="polite">
              <h3>{t("citation.style_preview_title")}</h3>
              {previewId === null ? <p className="kcp__muted">{t("citation.style_preview_hint")}</p> : null}
              {preview.isError ? <p>{t("citation.style_preview_failed")}</p> : null}
              {preview.data ? (
                <>
                  <p>
                    <span className="kcp__muted">{t("citation.style_preview_in_text")}</span> {preview.data.inText}
                  </p>
                  <p className="kcp__muted">{t("citation.style_preview_bibliography")}</p>
                  {preview.data.bibliography.map((b) => (
                    <p key={b}>
                      <ReferenceText reference={b} />
                    </p>
                  ))}
                </>
              ) : null}
            </aside>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
