// A development page for the assistant's run client ("/assistant-lab"): send a
// message, watch the streamed answer, stop it. `?documentId=` binds the chat to a
// document (its proposed edits wait until the document is opened below) and
// `?stallMs=` shortens the stream idle limit for tests. The chat panel replaces it.
import { useEffect, useState, type FormEvent } from "react";
import { useSearchParams } from "react-router";
import { useStore } from "zustand";
import { apiClient } from "../core/api/apiClient.ts";
import { apiEndpoints } from "../core/api/apiEndpoints.ts";
import { t } from "../core/i18n/t.ts";
import { DocumentLoader } from "../documents/index.ts";
import { runErrorDisplayText } from "./runErrors.ts";
import { setStreamIdleLimit } from "./runClient.ts";
import { cowriterRunStore } from "./runStore.ts";
import { useCowriterRun } from "./useCowriterRun.ts";
import { useEditorStore } from "../editor/editorStore.ts";

const LAB_SESSION_KEY = "kestro-assistant-lab-session";

/** The session of the lab's chat after a reload: the document's latest, or the last one used. */
async function restoreSession(documentId: string | null): Promise<void> {
  if (cowriterRunStore.getState().sessionId) return;
  if (!documentId) {
    const remembered = sessionStorage.getItem(LAB_SESSION_KEY);
    if (remembered) cowriterRunStore.getState().setSessionId(remembered, null);
    return;
  }
  try {
    const res = await apiClient.get<{ data: Array<{ id: string }> }>(apiEndpoints.cowriter.sessions, {
      params: { documentId, limit: 1 },
    });
    const first = res.data.data[0];
    if (first && !cowriterRunStore.getState().sessionId) cowriterRunStore.getState().setSessionId(first.id, documentId);
  } catch {
    // No session yet: the first message creates one.
  }
}

export function AssistantLabPage() {
  const [params] = useSearchParams();
  const documentId = params.get("documentId");
  const stallMs = Number(params.get("stallMs"));
  const [prompt, setPrompt] = useState("");
  const [showDocument, setShowDocument] = useState(false);
  // The open document's editor, so a message carries its text (an "/edit" rewrites it).
  const editor = useEditorStore((s) => (documentId && s.documentId === documentId ? s.editorInstance : null));
  const run = useCowriterRun(editor);
  const held = useStore(cowriterRunStore, (s) => s.heldBatches.length);

  useEffect(() => {
    if (stallMs > 0) setStreamIdleLimit(stallMs);
  }, [stallMs]);
  useEffect(() => {
    void restoreSession(documentId);
  }, [documentId]);
  useEffect(() => {
    if (run.sessionId && !documentId) sessionStorage.setItem(LAB_SESSION_KEY, run.sessionId);
  }, [run.sessionId, documentId]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!prompt.trim() || run.isStreaming) return;
    void run.runEdit({ prompt, documentId });
    setPrompt("");
  };

  return (
    <main style={{ padding: 32, maxWidth: 760, margin: "0 auto", display: "grid", gap: 16 }}>
      <h1>{t("cowriter.lab.title")}</h1>
      <form onSubmit={submit} style={{ display: "grid", gap: 8 }}>
        <label htmlFor="assistant-lab-prompt">{t("cowriter.lab.prompt")}</label>
        <textarea id="assistant-lab-prompt" rows={3} value={prompt} onChange={(e) => setPrompt(e.target.value)} />
        <div style={{ display: "flex", gap: 8 }}>
          <button type="submit" disabled={run.isStreaming || !prompt.trim()}>
            {t("cowriter.lab.send")}
          </button>
          {run.isStreaming && (
            <button type="button" onClick={run.cancel}>
              {t("cowriter.lab.stop")}
            </button>
          )}
        </div>
      </form>
      <section aria-label={t("cowriter.lab.answer")}>
        <p role="status">{run.isStreaming ? t("cowriter.lab.streaming") : t("cowriter.lab.idle")}</p>
        <output data-testid="assistant-answer" style={{ display: "block", whiteSpace: "pre-wrap", minHeight: 48 }}>
          {run.streamingText}
        </output>
        {run.error && (
          <p role="alert" data-error-code={run.errorCode ?? ""}>
            {runErrorDisplayText(run.error)}
          </p>
        )}
        {run.lastSummary && <p>{t("cowriter.lab.batch_summary", { summary: run.lastSummary })}</p>}
        {held > 0 && <p data-testid="held-batches">{t("cowriter.lab.held", { count: held })}</p>}
      </section>
      {documentId && (
        <section>
          {showDocument ? (
            <DocumentLoader documentId={documentId} />
          ) : (
            <button type="button" onClick={() => setShowDocument(true)}>
              {t("cowriter.lab.open_document")}
            </button>
          )}
        </section>
      )}
    </main>
  );
}
