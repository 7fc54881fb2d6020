// "What's New?": the five newest release notes of this build, each with its counts and
// its body on demand. Opening the dialog marks the newest entry as seen.
import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { useEffect, useState } from "react";
import { marketingOrigin } from "../../core/brand/brands.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { useDialogMounted } from "../../core/ui/dialogs.ts";
import { Button } from "../../ui/Button.tsx";
import { useBlockingOverlay } from "../../ui/blockingOverlays.ts";
import { releaseDate, releaseNoteHtml, type ReleaseNote } from "./releaseNotes.ts";
import { markReleaseNotesSeen, releaseNotes, releaseNotesDialog } from "./releaseNotesStore.ts";

const LOCALES: Record<string, string> = { en: "en", es: "es", ru: "ru", uk: "uk", zh: "zh-CN" };

function NoteBody({ markdown }: { markdown: string }) {
  const [html, setHtml] = useState<string | null>(null);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    try {
      setHtml(releaseNoteHtml(markdown));
    } catch {
      setFailed(true);
    }
  }, [markdown]);
  if (failed) return <pre className="kh-note__raw">{markdown}</pre>;
  if (html === null) return <p className="kh-note__body">…</p>;
  return <div className="kh-note__body" dangerouslySetInnerHTML={{ __html: html }} />;
}

function NoteCard({ note, highlighted }: { note: ReleaseNote; highlighted: boolean }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const brand = useBrand();
  const [open, setOpen] = useState(false);
  const n = note.body;
  const counts = [
    [n.features.length, "changelog.count_features"],
    [n.improvements.length, "changelog.count_updates"],
    [n.fixes.length, "changelog.count_fixes"],
  ] as const;
  return (
    <article className="kh-note" data-highlighted={highlighted || undefined}>
      <header className="kh-note__head">
        <span className="kh-note__version">v{note.version}</span>
        <span className="kh-note__date">{releaseDate(note.date, LOCALES[language] ?? "en")}</span>
        {highlighted ? <span className="kh-note__badge">{t("changelog.badge_new")}</span> : null}
      </header>
      <h3 className="kh-note__title">{note.title}</h3>
      <p className="kh-note__summary">{note.summary}</p>
      <p className="kh-note__counts">
        {counts
          .filter(([count]) => count > 0)
          .map(([count, key]) => t(count === 1 ? `${key}_one` : `${key}_other`, { count }))
          .join(" · ")}
      </p>
      <div className="kh-note__actions">
        <Button variant="ghost" size="sm" onClick={() => setOpen((o) => !o)} aria-expanded={open}>
          {t(open ? "changelog.details_close" : "changelog.details_open")}
        </Button>
        <a className="kh-link" href={`${marketingOrigin(brand)}/changelog#v${encodeURIComponent(note.version)}`} target="_blank" rel="noopener noreferrer">
          {t("changelog.on_site")}
        </a>
      </div>
      {open ? <NoteBody markdown={note.body.rawMd} /> : null}
    </article>
  );
}

export function ReleaseNotesMount() {
  useDialogMounted(releaseNotesDialog);
  const open = releaseNotesDialog.store((s) => s.open);
  return open ? <ReleaseNotesDialog /> : null;
}

function ReleaseNotesDialog() {
  const t = useT();
  const brand = useBrand();
  useBlockingOverlay(true);
  useEffect(() => markReleaseNotesSeen(), []);
  const shown = releaseNotes.slice(0, 5);
  return (
    <Dialog.Root open onOpenChange={(next) => (next ? undefined : releaseNotesDialog.close())}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content className="kh-notes">
          <header className="kh-notes__head">
            <div>
              <Dialog.Title className="kh-notes__title">{t("changelog.popover_title")}</Dialog.Title>
              <Dialog.Description className="kh-notes__subtitle">{t("changelog.subtitle")}</Dialog.Description>
            </div>
            <Dialog.Close asChild>
              <Button variant="ghost" size="iconXs" aria-label={t("feedback.form.close")}>
                <X size={16} aria-hidden="true" />
              </Button>
            </Dialog.Close>
          </header>
          <div className="kh-notes__list">
            {shown.length === 0 ? <p className="kh-notes__empty">{t("changelog.empty")}</p> : null}
            {shown.map((note, i) => (
              <NoteCard key={note.version} note={note} highlighted={i === 0 && note.badge === "new"} />
            ))}
          </div>
          <footer className="kh-notes__foot">
            <a className="kh-link" href={`${marketingOrigin(brand)}/changelog`} target="_blank" rel="noopener noreferrer">
              {t("changelog.view_all")}
            </a>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
