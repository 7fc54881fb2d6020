// Files the writer gives the assistant with a message: images (up to five, each
// uploaded at once, sent when ready) and one Word file that the assistant reads in
// turns, starting from a section the writer may choose. Nothing here adds anything
// to the writer's library.
import type { TParams } from "../../core/i18n/runtime.ts";
import { useCallback, useEffect, useRef, useState } from "react";
import { apiClient } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { apiErrorMessage } from "../../core/api/apiError.ts";

export const MAX_IMAGES = 5;
export const MAX_IMAGE_BYTES = 5 * 1024 * 1024;
export const MAX_WORD_BYTES = 25 * 1024 * 1024;
const UPLOAD_TIMEOUT_MS = 120_000;
const MAX_OUTLINE = 8;

export interface ImageAttachment {
  localId: string;
  name: string;
  preview: string;
  status: "uploading" | "ready" | "error";
  attachmentId?: string;
  error?: string;
  /** Name, size, type and time: the same file pasted or dropped twice is taken once. */
  fingerprint: string;
}

export interface WordOutlineEntry {
  level: number;
  text: string;
}

export interface WordAttachment {
  attachmentId: string;
  title: string;
  fitsInOneTurn: boolean;
  estimatedPages: number;
  budgetPages: number;
  outline: WordOutlineEntry[];
  /** The heading the writer chose to start from, or null for the beginning. */
  section: string | null;
}

export type Refusal = { key: string; params?: TParams };

const fingerprint = (f: File) => `${f.name}|${f.size}|${f.type}|${f.lastModified}`;

/**
 * Which of the offered files become image attachments: only images, at most 5 MiB each,
 * no duplicates, and never more than five in the message. Refused files give a reason;
 * files beyond the fifth are ignored.
 */
export function pickImages(files: readonly File[], current: readonly Pick<ImageAttachment, "fingerprint">[]): { accepted: File[]; refusals: Refusal[] } {
  const accepted: File[] = [];
  const refusals: Refusal[] = [];
  const seen = new Set(current.map((a) => a.fingerprint));
  for (const file of files) {
    if (current.length + accepted.length >= MAX_IMAGES) break;
    if (!file.type.startsWith("image/")) {
      refusals.push({ key: "cowriter.composer.attach_not_image" });
      continue;
    }
    if (file.size > MAX_IMAGE_BYTES) {
      refusals.push({ key: "cowriter.composer.attach_too_large" });
      continue;
    }
    const key = fingerprint(file);
    if (seen.has(key)) continue;
    seen.add(key);
    accepted.push(file);
  }
  return { accepted, refusals };
}

/** Why a Word file cannot be attached, or null. */
export function refuseWordFile(file: Pick<File, "name" | "size">): Refusal | null {
  if (!/\.docx$/i.test(file.name)) return { key: "cowriter.composer.docx_wrong_type" };
  if (file.size > MAX_WORD_BYTES) return { key: "cowriter.composer.docx_too_large", params: { size: (file.size / (1024 * 1024)).toFixed(1) } };
  return null;
}

const unwrap = (body: unknown): Record<string, unknown> => {
  const b = (body ?? {}) as Record<string, unknown>;
  const inner = b.data;
  return (inner && typeof inner === "object" ? inner : b) as Record<string, unknown>;
};

const count = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? Math.round(v) : fallback);

/** The server's Word attachment record; null when it lacks its id. */
export function parseWordAttachment(body: unknown): Omit<WordAttachment, "section"> | null {
  const raw = unwrap(body);
  if (typeof raw.attachmentId !== "string" || raw.attachmentId === "") return null;
  const outline = Array.isArray(raw.outline)
    ? raw.outline.flatMap((o) => {
        const e = o as Record<string, unknown> | null;
        if (!e || typeof e.text !== "string" || e.text.trim() === "") return [];
        return [{ level: count(e.level, 1), text: e.text.trim() }];
      })
    : [];
  const estimatedPages = Math.max(1, count(raw.estimatedPages, 1));
  return {
    attachmentId: raw.attachmentId,
    title: typeof raw.title === "string" && raw.title.trim() ? raw.title.trim() : "Word file",
    fitsInOneTurn: raw.fitsInOneTurn !== false,
    estimatedPages,
    budgetPages: Math.max(1, count(raw.budgetPages, estimatedPages)),
    outline,
  };
}

/** The headings offered as starting points of a file that does not fit in one turn. */
export function startingSections(outline: readonly WordOutlineEntry[]): WordOutlineEntry[] {
  return outline.filter((o) => o.level >= 1 && o.level <= 2).slice(0, MAX_OUTLINE);
}

async function uploadImage(file: File): Promise<string> {
  const form = new FormData();
  form.append("file", file);
  const { data } = await apiClient.post<unknown>(apiEndpoints.cowriter.attachments, form, { timeout: UPLOAD_TIMEOUT_MS });
  const id = unwrap(data).attachmentId;
  if (typeof id !== "string" || id === "") throw new Error("no attachment id");
  return id;
}

async function uploadWord(file: File, sessionId: string | null): Promise<Omit<WordAttachment, "section">> {
  const form = new FormData();
  form.append("file", file);
  if (sessionId) form.append("sessionId", sessionId);
  const { data } = await apiClient.post<unknown>(apiEndpoints.cowriter.documentAttachments, form, { timeout: UPLOAD_TIMEOUT_MS });
  const parsed = parseWordAttachment(data);
  if (!parsed) throw new Error("no attachment id");
  return parsed;
}

let nextLocalId = 0;

/** The composer's attachments: the images of the next message and its Word file. */
export function useComposerAttachments(options: { sessionId: string | null; t: (key: string, params?: TParams) => string }) {
  const { sessionId, t } = options;
  const [images, setImages] = useState<ImageAttachment[]>([]);
  const [word, setWord] = useState<WordAttachment | null>(null);
  const [wordBusy, setWordBusy] = useState(false);
  const [notice, setNotice] = useState<string | null>(null);
  const imagesRef = useRef(images);
  imagesRef.current = images;
  // Uploads that finish after the images were sent or removed change nothing.
  const live = useRef(new Set<string>());

  useEffect(
    () => () => {
      for (const image of imagesRef.current) URL.revokeObjectURL(image.preview);
    },
    [],
  );

  const addImages = useCallback(
    (files: readonly File[]) => {
      const { accepted, refusals } = pickImages(files, imagesRef.current);
      setNotice(refusals.length > 0 ? t(refusals[0]!.key, refusals[0]!.params) : null);
      if (accepted.length === 0) return;
      const added = accepted.map<ImageAttachment>((file) => ({
        localId: `att-${++nextLocalId}`,
        name: file.name,
        preview: URL.createObjectURL(file),
        status: "uploading",
        fingerprint: fingerprint(file),
      }));
      imagesRef.current = [...imagesRef.current, ...added];
      setImages(imagesRef.current);
      added.forEach((attachment, i) => {
        live.current.add(attachment.localId);
        uploadImage(accepted[i]!).then(
          (attachmentId) => {
            if (!live.current.has(attachment.localId)) return;
            setImages((list) => list.map((a) => (a.localId === attachment.localId ? { ...a, status: "ready", attachmentId } : a)));
          },
          (error: unknown) => {
            if (!live.current.has(attachment.localId)) return;
            const message = apiErrorMessage(error) ?? t("cowriter.composer.attachment_upload_failed");
            setImages((list) => list.map((a) => (a.localId === attachment.localId ? { ...a, status: "error", error: message } : a)));
          },
        );
      });
    },
    [t],
  );

  const removeImage = useCallback((localId: string) => {
    live.current.delete(localId);
    setImages((list) => {
      const gone = list.find((a) => a.localId === localId);
      if (gone) URL.revokeObjectURL(gone.preview);
      return list.filter((a) => a.localId !== localId);
    });
  }, []);

  const attachWord = useCallback(
    async (file: File) => {
      if (wordBusy) return;
      const refusal = refuseWordFile(file);
      if (refusal) {
        setNotice(t(refusal.key, refusal.params));
        return;
      }
      setNotice(null);
      setWordBusy(true);
      try {
        const attached = await uploadWord(file, sessionId);
        setWord({ ...attached, section: null });
      } catch (error) {
        setNotice(apiErrorMessage(error) ?? t("cowriter.composer.docx_failed"));
      } finally {
        setWordBusy(false);
      }
    },
    [sessionId, t, wordBusy],
  );

  /** What the next message sends, and the composer starts over (previews stay with the sent message). */
  const takeForSend = useCallback(() => {
    const ready = imagesRef.current.filter((a) => a.status === "ready" && a.attachmentId);
    const taken = { imageIds: ready.map((a) => a.attachmentId!), previews: ready.map((a) => a.preview), word };
    for (const a of imagesRef.current) if (!ready.includes(a)) URL.revokeObjectURL(a.preview);
    live.current.clear();
    imagesRef.current = [];
    setImages([]);
    setWord(null);
    setNotice(null);
    return taken;
  }, [word]);

  return {
    images,
    word,
    wordBusy,
    notice,
    uploading: images.some((a) => a.status === "uploading") || wordBusy,
    addImages,
    removeImage,
    attachWord,
    chooseSection: (section: string | null) => setWord((w) => (w ? { ...w, section } : w)),
    removeWord: () => setWord(null),
    dismissNotice: () => setNotice(null),
    /** Says why files the writer offered were not taken. */
    showNotice: (text: string) => setNotice(text),
    takeForSend,
  };
}

export type ComposerAttachments = ReturnType<typeof useComposerAttachments>;
