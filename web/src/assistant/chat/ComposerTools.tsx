// The chat composer's surroundings: the add menu (an image, a document or PDF to
// mention, a Word file to read), the scope pill that widens the chat to the whole
// library, and the context bar with what the next message carries: mentions, the
// passage sent from the editor, images and the Word file.
import { useRef, useState } from "react";
import { AtSign, BookOpen, FileText, FileUp, Globe, GraduationCap, ImagePlus, Paperclip, Plus, Quote, Search, Telescope, X } from "lucide-react";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { useT } from "../../core/i18n/useT.ts";
import { notBuilt } from "../../editor/chrome/missing.ts";
import { Popover, PopoverContent, PopoverTrigger, Tooltip } from "../../ui/overlays.tsx";
import { startingSections, type ComposerAttachments } from "../composer/attachments.ts";
import type { ChatAnchor, MentionItem } from "./chatRequests.ts";
import { chosenScopeLabel, refTitle } from "./chatContext.ts";
import { useMentionOptions, type MentionOption } from "./mentionOptions.ts";
import { RESEARCH_SOURCES, type ResearchMode, type ResearchSource } from "../cowriterStore.ts";
import { libraryScopeLabelKey } from "./libraryChat.ts";

const sameItem = (a: MentionItem, b: MentionItem) => a.kind === b.kind && a.id === b.id;

export function clipText(text: string, max: number): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > max ? flat.slice(0, max) + "…" : flat;
}

export interface AddMenuProps {
  attachments: ComposerAttachments;
  /** What the next message already carries: the open document and the mentions. */
  attached: readonly MentionItem[];
  onMention(item: MentionItem): void;
  /** Why images cannot be added now (a catalogue text), or null. */
  imageLock: string | null;
  disabled?: boolean;
}

export function AddMenu({ attachments, attached, onMention, imageLock, disabled }: AddMenuProps) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const imageInput = useRef<HTMLInputElement>(null);
  const wordInput = useRef<HTMLInputElement>(null);
  const options = useMentionOptions(query, open);

  const entry = (option: MentionOption) => {
    const already = attached.some((m) => sameItem(m, option.item));
    const reason = already ? t("cowriter.composer.add.already_attached") : option.unavailableKey ? t(option.unavailableKey) : null;
    return (
      <button
        key={`${option.item.kind}:${option.item.id}`}
        type="button"
        className="cw-add__item"
        disabled={reason !== null}
        onClick={() => {
          onMention(option.item);
          setOpen(false);
          setQuery("");
        }}
      >
        {option.item.kind === "pdf" ? <BookOpen size={14} aria-hidden /> : <FileText size={14} aria-hidden />}
        <span className="cw-add__label">{refTitle(option.item, t)}</span>
        {reason && <small>{reason}</small>}
      </button>
    );
  };

  return (
    <>
      <input
        ref={imageInput}
        type="file"
        accept="image/*"
        multiple
        hidden
        data-testid="cowriter-image-input"
        onChange={(e) => {
          attachments.addImages([...(e.target.files ?? [])]);
          e.target.value = "";
        }}
      />
      <input
        ref={wordInput}
        type="file"
        accept=".docx,application/vnd.openxmlformats-officedocument.wordprocessingml.document"
        hidden
        data-testid="cowriter-docx-input"
        onChange={(e) => {
          const file = e.target.files?.[0];
          if (file) void attachments.attachWord(file);
          e.target.value = "";
        }}
      />
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <button type="button" className="cw-tool-button" aria-label={t("cowriter.composer.add.trigger")} title={t("cowriter.composer.add.trigger")} disabled={disabled}>
            <Plus size={15} aria-hidden />
          </button>
        </PopoverTrigger>
        <PopoverContent side="top" align="start" label={t("cowriter.composer.add.trigger")}>
          <div className="cw-add" data-testid="cowriter-add-menu">
            <input
              className="cw-add__search"
              value={query}
              placeholder={t("cowriter.composer.add.search")}
              aria-label={t("cowriter.composer.add.search")}
              onChange={(e) => setQuery(e.target.value)}
            />
            <button
              type="button"
              className="cw-add__item"
              disabled={imageLock !== null}
              onClick={() => {
                setOpen(false);
                imageInput.current?.click();
              }}
            >
              <ImagePlus size={14} aria-hidden />
              <span className="cw-add__label">{t("cowriter.composer.add.image")}</span>
              {imageLock && <small>{imageLock}</small>}
            </button>
            <p className="cw-add__group">{t("cowriter.composer.add.document")}</p>
            {options.documents.length === 0 ? <p className="cw-add__empty">{t(options.loading ? "cowriter.composer.add.loading" : "cowriter.composer.add.none")}</p> : options.documents.map(entry)}
            <p className="cw-add__group">{t("cowriter.composer.add.pdf")}</p>
            {options.pdfs.length === 0 ? <p className="cw-add__empty">{t(options.loading ? "cowriter.composer.add.loading" : "cowriter.composer.add.none")}</p> : options.pdfs.map(entry)}
            <hr />
            {/* Uploading into the library belongs to the library's upload queue, which is not built yet. */}
            <Tooltip label={notBuilt(t, t("assistant.mention.upload_pdf"))}>
              <button type="button" className="cw-add__item" aria-disabled data-unavailable onClick={(e) => e.preventDefault()}>
                <FileUp size={14} aria-hidden />
                <span className="cw-add__label">{t("assistant.mention.upload_pdf")}</span>
                <small>{t("cowriter.composer.add.upload_pdf_hint")}</small>
              </button>
            </Tooltip>
            <button
              type="button"
              className="cw-add__item"
              disabled={attachments.wordBusy}
              onClick={() => {
                setOpen(false);
                wordInput.current?.click();
              }}
            >
              <Paperclip size={14} aria-hidden />
              <span className="cw-add__label">{attachments.wordBusy ? t("assistant.mention.uploading") : t("cowriter.composer.add.docx")}</span>
              <small>{t("cowriter.composer.add.docx_hint")}</small>
            </button>
          </div>
        </PopoverContent>
      </Popover>
    </>
  );
}

export interface ResearchChoice {
  mode: ResearchMode;
  sources: readonly ResearchSource[];
  onMode(mode: ResearchMode): void;
  onToggleSource(source: ResearchSource): void;
}

export interface ScopePillProps {
  label: string;
  /** The base scope's label, for the menu's first entry. */
  currentLabel: string;
  wholeLibrary: boolean;
  /** "Whole library" is offered only when the base is not already the library. */
  canWiden: boolean;
  onChoose(wholeLibrary: boolean): void;
  /** Chats without a document choose how and where to research instead. */
  research?: ResearchChoice;
  disabled: boolean;
}

const SOURCE_ICONS: Record<ResearchSource, typeof BookOpen> = { library: BookOpen, academic: GraduationCap, web: Globe };

export function ScopePill({ label, currentLabel, wholeLibrary, canWiden, onChoose, research, disabled }: ScopePillProps) {
  const t = useT();
  const [open, setOpen] = useState(false);
  const pill = (
    <span className="cw-scope__label">
      <AtSign size={13} aria-hidden /> {label}
    </span>
  );
  if (!canWiden && !research) return <span className="cw-scope cw-scope--static" data-testid="cowriter-scope">{pill}</span>;
  const choose = (value: boolean) => {
    onChoose(value);
    setOpen(false);
  };
  return (
    <Popover open={open && !disabled} onOpenChange={setOpen}>
      <PopoverTrigger asChild>
        <button type="button" className="cw-scope" data-testid="cowriter-scope" disabled={disabled} aria-label={t("cowriter.scope.trigger", { label })}>
          {pill}
        </button>
      </PopoverTrigger>
      <PopoverContent side="top" align="start" label={t("cowriter.scope.menu")}>
        <div className="cw-add" role="menu">
          {canWiden && (
            <>
              <button type="button" role="menuitemradio" aria-checked={!wholeLibrary} className="cw-add__item" onClick={() => choose(false)}>
                <FileText size={14} aria-hidden />
                <span className="cw-add__label">{currentLabel || t("cowriter.scope.current")}</span>
                <small>{t("cowriter.scope.current_hint")}</small>
              </button>
              <button type="button" role="menuitemradio" aria-checked={wholeLibrary} className="cw-add__item" onClick={() => choose(true)}>
                <BookOpen size={14} aria-hidden />
                <span className="cw-add__label">{t("cowriter.scope.whole_library")}</span>
                <small>{t("cowriter.scope.whole_library_hint")}</small>
              </button>
            </>
          )}
          {research && (
            <>
              <p className="cw-add__group">{t("cowriter.composer.research_mode_title")}</p>
              {(["research", "deep"] as const).map((mode) => (
                <button key={mode} type="button" role="menuitemradio" aria-checked={research.mode === mode} className="cw-add__item" onClick={() => research.onMode(mode)}>
                  {mode === "deep" ? <Telescope size={14} aria-hidden /> : <Search size={14} aria-hidden />}
                  <span className="cw-add__label">{t(libraryScopeLabelKey(mode))}</span>
                  <small>{t(`cowriter.composer.research_mode_${mode}_hint`)}</small>
                </button>
              ))}
              <p className="cw-add__group">{t("cowriter.composer.research_sources_title")}</p>
              {RESEARCH_SOURCES.map((source) => {
                const Icon = SOURCE_ICONS[source];
                const on = research.mode === "deep" ? source === "web" : research.sources.includes(source);
                // Deep reports read the web alone; the last source left cannot be switched off.
                const locked = research.mode === "deep" || (on && research.sources.length === 1);
                return (
                  <button
                    key={source}
                    type="button"
                    role="menuitemcheckbox"
                    aria-checked={on}
                    aria-disabled={locked || undefined}
                    title={research.mode === "deep" ? t("cowriter.composer.research_sources_deep") : locked ? t("cowriter.composer.research_sources_last") : undefined}
                    className="cw-add__item"
                    onClick={() => !locked && research.onToggleSource(source)}
                  >
                    <Icon size={14} aria-hidden />
                    <span className="cw-add__label">{t(`cowriter.composer.source_${source}`)}</span>
                    <small>{t(`cowriter.composer.source_${source}_hint`)}</small>
                  </button>
                );
              })}
            </>
          )}
        </div>
      </PopoverContent>
    </Popover>
  );
}

/** Selects the anchored passage in the editor and scrolls it into view (kept inside the document). */
function revealAnchor(editor: Editor | null, anchor: ChatAnchor): void {
  if (!editor || editor.isDestroyed) return;
  const size = editor.state.doc.content.size;
  const from = Math.max(0, Math.min(anchor.from, size));
  const to = Math.max(from, Math.min(anchor.to, size));
  try {
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)).scrollIntoView());
    editor.view.focus();
  } catch {
    // A range that no longer lands in text: nothing to show.
  }
}

export interface ContextBarProps {
  editor: Editor | null;
  mentions: readonly MentionItem[];
  onRemoveMention(item: MentionItem): void;
  anchor: ChatAnchor | null;
  onRemoveAnchor(): void;
  attachments: ComposerAttachments;
}

export function ContextBar({ editor, mentions, onRemoveMention, anchor, onRemoveAnchor, attachments }: ContextBarProps) {
  const t = useT();
  const { images, word } = attachments;
  const sections = word && !word.fitsInOneTurn ? startingSections(word.outline) : [];
  if (mentions.length === 0 && !anchor && images.length === 0 && !word && !attachments.notice) return null;
  return (
    <div className="cw-context-bar" data-testid="cowriter-context-bar">
      {mentions.map((m) => {
        const title = refTitle(m, t);
        return (
          <span key={`${m.kind}:${m.id}`} className="cw-chip cw-chip--mention" data-kind={m.kind}>
            {m.kind === "pdf" ? <BookOpen size={12} aria-hidden /> : <FileText size={12} aria-hidden />}
            <span>{clipText(title, 40)}</span>
            <button type="button" aria-label={t("cowriter.composer.remove_mention", { title })} onClick={() => onRemoveMention(m)}>
              <X size={11} aria-hidden />
            </button>
          </span>
        );
      })}
      {anchor && (
        <span className="cw-chip cw-chip--anchor" data-testid="cowriter-anchor-chip">
          <button type="button" className="cw-chip__main" title={clipText(anchor.text, 400)} onClick={() => revealAnchor(editor, anchor)}>
            <Quote size={12} aria-hidden /> {clipText(anchor.text, 60)}
          </button>
          <button type="button" aria-label={t("cowriter.panel.anchor_remove")} onClick={onRemoveAnchor}>
            <X size={11} aria-hidden />
          </button>
        </span>
      )}
      {images.map((image) => (
        <span key={image.localId} className="cw-chip cw-chip--image" data-status={image.status} title={image.error ?? image.name}>
          <img src={image.preview} alt="" />
          <span>{image.status === "uploading" ? t("assistant.mention.uploading") : image.status === "error" ? (image.error ?? t("cowriter.composer.attachment_upload_failed")) : clipText(image.name, 24)}</span>
          <button type="button" aria-label={t("cowriter.composer.remove_image", { name: image.name })} onClick={() => attachments.removeImage(image.localId)}>
            <X size={11} aria-hidden />
          </button>
        </span>
      ))}
      {word && (
        <div className="cw-word" data-testid="cowriter-word-chip">
          <span className="cw-chip">
            <Paperclip size={12} aria-hidden />
            <span>{clipText(word.title, 40)}</span>
            <button type="button" aria-label={t("cowriter.composer.remove_docx", { title: word.title })} onClick={attachments.removeWord}>
              <X size={11} aria-hidden />
            </button>
          </span>
          <p className="cw-card__note">
            {word.fitsInOneTurn
              ? t(word.estimatedPages === 1 ? "cowriter.composer.docx_fits_one" : "cowriter.composer.docx_fits", { n: word.estimatedPages })
              : t("cowriter.composer.docx_budget", { n: word.estimatedPages, budget: word.budgetPages })}
          </p>
          {!word.fitsInOneTurn &&
            (sections.length > 0 ? (
              <label className="cw-word__start">
                {t("cowriter.composer.docx_start")}{" "}
                <select value={word.section ?? ""} onChange={(e) => attachments.chooseSection(e.target.value || null)}>
                  <option value="">{t("cowriter.composer.docx_start_beginning")}</option>
                  {sections.map((s, i) => (
                    <option key={`${i}:${s.text}`} value={s.text}>
                      {s.level === 2 ? "— " : ""}
                      {clipText(s.text, 60)}
                    </option>
                  ))}
                </select>
              </label>
            ) : (
              <p className="cw-card__note">{t("cowriter.composer.docx_no_headings")}</p>
            ))}
        </div>
      )}
      {attachments.notice && (
        <p className="cw-attach-notice" role="alert">
          {attachments.notice}
          <button type="button" aria-label={t("cowriter.composer.dismiss_notice")} onClick={attachments.dismissNotice}>
            <X size={11} aria-hidden />
          </button>
        </p>
      )}
    </div>
  );
}

/** The files a stored message carried, by name (the server keeps them; previews are not re-read). */
export function SentAttachments({ attachments }: { attachments: unknown }) {
  if (!Array.isArray(attachments)) return null;
  const files = attachments.flatMap((a) => {
    const f = a as { kind?: unknown; name?: unknown } | null;
    return f && typeof f.name === "string" && f.name.trim() ? [{ kind: f.kind === "word" ? "word" : "image", name: f.name }] : [];
  });
  if (files.length === 0) return null;
  return (
    <span className="cw-sent-files">
      {files.map((f, i) => (
        <span key={`${i}:${f.name}`} className="cw-chip">
          {f.kind === "word" ? <Paperclip size={11} aria-hidden /> : <ImagePlus size={11} aria-hidden />} {clipText(f.name, 40)}
        </span>
      ))}
    </span>
  );
}

/** The scope a message was sent with, when the writer chose one. */
export function SentScope({ context }: { context: unknown }) {
  const t = useT();
  const label = chosenScopeLabel(context, t);
  return label ? (
    <span className="cw-chip cw-chip--scope">
      <AtSign size={11} aria-hidden /> {clipText(label, 40)}
    </span>
  ) : null;
}
