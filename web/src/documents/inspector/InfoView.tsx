// The inspector's Info view of the open document: its title, the brief the writer
// keeps for it, where it came from, its details, and the editor's font.
import { useEffect, useRef, useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useStore } from "zustand";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { getDocument, patchDocument } from "../../core/documents/documentsApi.ts";
import { documentDetailKey } from "../../core/documents/documentTypes.ts";
import { useModuleFlags } from "../../core/flags/hooks.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Tooltip } from "../../ui/overlays.tsx";
import { editorStore, useEditorStore, type FontStyle } from "../../editor/editorStore.ts";
import { shortDateTime } from "../../editor/chrome/timeFormat.ts";
import { notBuilt } from "../../editor/chrome/missing.ts";

export const BRIEF_LIMIT = 1200;

/** The document detail as the inspector reads it: per signed-in user, so another account never sees it. */
export function inspectorDetailKey(documentId: string, userId: string | null) {
  return [...documentDetailKey(documentId), userId] as const;
}

/**
 * Stores the brief when it differs from the stored one: trimmed, none when blank. Refused
 * when the user or the document changed since the edit began.
 */
export async function saveBrief(
  documentId: string,
  userId: string | null,
  text: string,
  stored: string,
): Promise<"unchanged" | "saved"> {
  const brief = text.trim().slice(0, BRIEF_LIMIT);
  if (brief === stored.trim()) return "unchanged";
  if ((authStore.getState().user?.id ?? null) !== userId) throw new Error("Account context changed");
  if (editorStore.getState().documentId !== documentId) throw new Error("Document context changed");
  return patchDocument(documentId, { brief: brief === "" ? null : brief, source: "metadata" }).then(() => "saved");
}

function Row({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="ki-row">
      <dt>{label}</dt>
      <dd>{children}</dd>
    </div>
  );
}

function UnavailableRow({ label }: { label: string }) {
  const t = useT();
  return (
    <div className="ki-row">
      <dt>{label}</dt>
      <dd>
        <Tooltip label={notBuilt(t, label)}>
          <span className="ki-unavailable" tabIndex={0} aria-disabled="true">
            —
          </span>
        </Tooltip>
      </dd>
    </div>
  );
}

export function InfoView({ documentId }: { documentId: string }) {
  const t = useT();
  const language = useInterfaceLanguage();
  const queryClient = useQueryClient();
  const userId = useStore(authStore, (s) => s.user?.id ?? null);
  const flags = useModuleFlags();
  const detail = useQuery({
    queryKey: inspectorDetailKey(documentId, userId),
    queryFn: async () => {
      const doc = await getDocument(documentId);
      if ((authStore.getState().user?.id ?? null) !== userId) throw new Error("Account context changed");
      return doc;
    },
  });
  const title = useEditorStore((s) => s.documentTitle);
  const words = useEditorStore((s) => s.wordCount);
  const minutes = useEditorStore((s) => s.readingTimeMin);
  const grade = useEditorStore((s) => s.readabilityGrade);
  const lastSavedAt = useEditorStore((s) => s.lastSavedAt);
  const fontStyle = useEditorStore((s) => s.fontStyle);

  const stored = detail.data?.brief ?? "";
  const [brief, setBrief] = useState(stored);
  const edited = useRef(false);
  useEffect(() => {
    if (!edited.current) setBrief(stored);
  }, [stored]);

  const onBlur = () => {
    if (!edited.current || !detail.data) return;
    edited.current = false;
    saveBrief(documentId, userId, brief, stored).then(
      async (outcome) => {
        if (outcome === "unchanged") return;
        await Promise.all([
          queryClient.invalidateQueries({ queryKey: documentDetailKey(documentId) }),
          queryClient.invalidateQueries({ queryKey: inspectorDetailKey(documentId, userId) }),
        ]);
      },
      (error: unknown) => {
        addNotification({ type: "error", title: t("editor.save_failed"), message: error instanceof Error ? error.message : undefined });
      },
    );
  };

  const shownTitle = (title || detail.data?.title || "").trim();
  return (
    <div className="ki-info">
      <section className="ki-section">
        <p className="ki-label">{t("inspector.title_label")}</p>
        <p className="ki-title">{shownTitle || t("inspector.untitled")}</p>
      </section>
      <section className="ki-section">
        <label className="ki-label" htmlFor={`ki-brief-${documentId}`}>
          {t("inspector.brief")}
        </label>
        <textarea
          id={`ki-brief-${documentId}`}
          className="ki-brief"
          rows={4}
          maxLength={BRIEF_LIMIT}
          placeholder={t("inspector.brief_placeholder")}
          value={brief}
          disabled={!detail.data}
          aria-describedby={`ki-brief-hint-${documentId}`}
          onChange={(e) => {
            edited.current = true;
            setBrief(e.target.value);
          }}
          onBlur={onBlur}
        />
        <p id={`ki-brief-hint-${documentId}`} className="ki-hint">
          {t("inspector.brief_hint")}
        </p>
      </section>
      <dl className="ki-section ki-rows">
        <UnavailableRow label={t("inspector.template")} />
        {flags.projects === "on" ? <UnavailableRow label={t("projects.title")} /> : null}
        {flags.tags === "on" ? <UnavailableRow label={t("inspector.tags")} /> : null}
      </dl>
      <section className="ki-section">
        <p className="ki-label">{t("inspector.details")}</p>
        <dl className="ki-rows">
          <Row label={t("inspector.created")}>{shortDateTime(detail.data?.createdAt, language)}</Row>
          <Row label={t("inspector.modified")}>{shortDateTime(lastSavedAt ?? detail.data?.updatedAt, language)}</Row>
          <Row label={t("inspector.words")}>{words.toLocaleString()}</Row>
          <Row label={t("inspector.reading_time")}>{t("inspector.minutes", { n: minutes })}</Row>
          {grade > 0 ? <Row label={t("inspector.readability")}>{grade.toFixed(1)}</Row> : null}
        </dl>
      </section>
      <section className="ki-section">
        <p className="ki-label">{t("inspector.settings.font_style")}</p>
        <div className="ki-segment" role="radiogroup" aria-label={t("inspector.settings.font_style")}>
          {(["default", "serif"] as FontStyle[]).map((style) => (
            <button
              key={style}
              type="button"
              role="radio"
              aria-checked={fontStyle === style}
              className="ki-segment__option"
              onClick={() => editorStore.getState().setFontStyle(style)}
            >
              {t(style === "serif" ? "inspector.settings.font_serif" : "inspector.settings.font_default")}
            </button>
          ))}
        </div>
      </section>
    </div>
  );
}
