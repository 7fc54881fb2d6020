// The feedback panel that slides in from the right: a bug report or a message to
// support. Every way out (Escape, Close, the backdrop, a sent report) goes through
// `feedbackDialog.close`, so the editor gets its caret back.
import { Dialog } from "radix-ui";
import { X } from "lucide-react";
import { useEffect, useId, useState, type ClipboardEvent, type ReactNode } from "react";
import { useShallow } from "zustand/react/shallow";
import { feedbackDialog } from "../account/index.ts";
import { trackEvent } from "../core/analytics/analytics.ts";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { useT } from "../core/i18n/useT.ts";
import { authStore } from "../core/session/authStore.ts";
import { useDialogMounted } from "../core/ui/dialogs.ts";
import { addNotification } from "../core/ui/toastStore.ts";
import { Button } from "../ui/Button.tsx";
import { useBlockingOverlay } from "../ui/blockingOverlays.ts";
import {
  emptyFeedbackForm,
  FEEDBACK_TYPES,
  feedbackReport,
  screenshotProblem,
  validateFeedback,
  type FeedbackField,
  type FeedbackForm,
  type FeedbackMode,
} from "./feedbackForm.ts";
import "./feedback.css";

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("unreadable")));
    reader.onerror = () => reject(reader.error ?? new Error("unreadable"));
    reader.readAsDataURL(file);
  });
}

function Field({ label, error, children, id }: { label: string; error?: string; children: ReactNode; id: string }) {
  return (
    <div className="kf-field">
      <label htmlFor={id} className="kf-label">
        {label}
      </label>
      {children}
      {error ? (
        <p className="kf-error" role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
}

export function FeedbackMount() {
  useDialogMounted(feedbackDialog);
  const { open, mode } = feedbackDialog.store(useShallow((s) => ({ open: s.open, mode: (s.props?.mode ?? "bug") as FeedbackMode })));
  return open ? <BugReportModal mode={mode} /> : null;
}

export function BugReportModal({ mode }: { mode: FeedbackMode }) {
  const t = useT();
  const idBase = useId();
  const user = authStore((s) => s.user);
  const signedIn = user !== null;
  const userEmail = user?.email ?? null;
  const [form, setForm] = useState<FeedbackForm>(() => emptyFeedbackForm(mode, userEmail));
  const [errors, setErrors] = useState<Partial<Record<FeedbackField | "screenshot", string>>>({});
  const [sending, setSending] = useState(false);
  useBlockingOverlay(true);

  useEffect(() => {
    trackEvent("feedback.form_opened", { mode, source: "app" });
  }, [mode]);
  // A new mode or another account starts a clean form.
  useEffect(() => {
    setForm(emptyFeedbackForm(mode, userEmail));
    setErrors({});
  }, [mode, userEmail]);

  const set = <K extends keyof FeedbackForm>(key: K, value: FeedbackForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const attach = async (file: File | null | undefined) => {
    if (!file) return;
    const problem = screenshotProblem(file);
    if (problem) return setErrors((e) => ({ ...e, screenshot: problem }));
    try {
      const dataUrl = await readAsDataUrl(file);
      set("screenshot", dataUrl);
      setErrors(({ screenshot: _gone, ...rest }) => rest);
    } catch {
      setErrors((e) => ({ ...e, screenshot: "feedback.error.screenshot_unreadable" }));
    }
  };

  const onPaste = (event: ClipboardEvent) => {
    const item = [...event.clipboardData.items].find((i) => i.kind === "file" && i.type.startsWith("image/"));
    if (!item) return;
    event.preventDefault();
    void attach(item.getAsFile());
  };

  const submit = async () => {
    const found = validateFeedback(form, signedIn);
    setErrors(found);
    if (Object.keys(found).length > 0) return;
    trackEvent("feedback.form_submit_attempt", { source: "app", type: form.type, hasScreenshot: form.screenshot !== null, hasContext: form.includeContext });
    setSending(true);
    const body = feedbackReport(form, signedIn, {
      href: window.location.href,
      userAgent: navigator.userAgent,
      now: new Date(),
      plan: user?.plan ?? null,
      screen: { width: window.screen.width, height: window.screen.height },
      viewport: { width: window.innerWidth, height: window.innerHeight },
    });
    try {
      await apiClient.post(apiEndpoints.feedback.root, body);
      addNotification({ type: "success", title: t("feedback.form.submitted") });
      feedbackDialog.close();
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : t("feedback.form.submit_failed");
      addNotification({ type: "error", title: t("feedback.form.submission_failed"), message });
      trackEvent("feedback.form_submit_failed", { source: "app", errorCode: "submit_failed" });
    } finally {
      setSending(false);
    }
  };

  const id = (name: string) => `${idBase}-${name}`;
  const err = (field: FeedbackField | "screenshot") => (errors[field] ? t(errors[field]) : undefined);
  const ready = form.title.trim() !== "" && form.description.trim() !== "";

  return (
    <Dialog.Root open onOpenChange={(next) => (next ? undefined : feedbackDialog.close())}>
      <Dialog.Portal>
        <Dialog.Overlay className="kf-backdrop" />
        <Dialog.Content className="kf-panel">
          <header className="kf-header">
            <Dialog.Title className="kf-title">
              {t(mode === "bug" ? "feedback.modal.report_bug_title" : "feedback.modal.message_support_title")}
            </Dialog.Title>
            <Dialog.Close asChild>
              <Button variant="ghost" size="iconXs" aria-label={t("feedback.form.close")}>
                <X size={16} aria-hidden="true" />
              </Button>
            </Dialog.Close>
          </header>
          <Dialog.Description className="kf-description">{t("feedback.modal.description")}</Dialog.Description>
          <form
            className="kf-form"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              void submit();
            }}
          >
            <Field label={t("feedback.form.type")} id={id("type")}>
              <select id={id("type")} className="k-input" value={form.type} onChange={(e) => set("type", e.target.value as FeedbackForm["type"])}>
                {FEEDBACK_TYPES.map((type) => (
                  <option key={type} value={type}>
                    {t(`feedback.type.${type}`)}
                  </option>
                ))}
              </select>
            </Field>
            <Field label={t("feedback.form.title")} id={id("title")} error={err("title")}>
              <input id={id("title")} className="k-input" value={form.title} onChange={(e) => set("title", e.target.value)} aria-invalid={Boolean(errors.title)} />
            </Field>
            <Field label={t("feedback.form.description")} id={id("description")} error={err("description")}>
              <textarea id={id("description")} className="k-input kf-textarea" rows={5} value={form.description} onChange={(e) => set("description", e.target.value)} aria-invalid={Boolean(errors.description)} />
            </Field>
            {form.type === "bug" ? (
              <>
                <Field label={t("feedback.form.steps")} id={id("steps")} error={err("steps")}>
                  <textarea id={id("steps")} className="k-input kf-textarea" rows={3} value={form.steps} onChange={(e) => set("steps", e.target.value)} />
                </Field>
                <Field label={t("feedback.form.expected")} id={id("expected")} error={err("expected")}>
                  <input id={id("expected")} className="k-input" value={form.expected} onChange={(e) => set("expected", e.target.value)} />
                </Field>
                <Field label={t("feedback.form.actual")} id={id("actual")} error={err("actual")}>
                  <input id={id("actual")} className="k-input" value={form.actual} onChange={(e) => set("actual", e.target.value)} />
                </Field>
              </>
            ) : null}
            {!signedIn ? (
              <Field label={t("feedback.form.email")} id={id("email")} error={err("email")}>
                <input id={id("email")} type="email" className="k-input" value={form.email} onChange={(e) => set("email", e.target.value)} />
              </Field>
            ) : null}
            <div className="kf-trap" aria-hidden="true">
              <label>
                Website
                <input tabIndex={-1} autoComplete="off" value={form.website} onChange={(e) => set("website", e.target.value)} name="website" />
              </label>
            </div>
            {errors.website ? <p className="kf-error" role="alert">{err("website")}</p> : null}
            <div className="kf-field" onPaste={onPaste} tabIndex={-1}>
              <span className="kf-label">{t("feedback.form.screenshot")}</span>
              <div className="kf-shot">
                <label className="kf-shot__pick">
                  {t(form.screenshot ? "feedback.form.replace_screenshot" : "feedback.form.attach_screenshot")}
                  <input
                    type="file"
                    accept="image/*"
                    className="k-visually-hidden"
                    onChange={(e) => {
                      void attach(e.target.files?.[0]);
                      e.target.value = "";
                    }}
                  />
                </label>
                {form.screenshot ? (
                  <Button type="button" variant="ghost" size="sm" onClick={() => set("screenshot", null)}>
                    {t("feedback.form.remove_screenshot")}
                  </Button>
                ) : null}
              </div>
              <p className="kf-hint">{t(form.screenshot ? "feedback.form.screenshot_attached" : "feedback.form.screenshot_hint")}</p>
              {errors.screenshot ? <p className="kf-error" role="alert">{err("screenshot")}</p> : null}
            </div>
            <label className="kf-check">
              <input type="checkbox" checked={form.includeContext} onChange={(e) => set("includeContext", e.target.checked)} />
              {t("feedback.form.include_context")}
            </label>
            <Button type="submit" disabled={!ready || sending}>
              {t(sending ? "feedback.form.sending" : "feedback.form.submit")}
            </Button>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
