// Uploads a picture as an attachment of the document and reads the document's image
// list. The list is what a reload uses to give stored images their current address.
import type { QueryClient } from "@tanstack/react-query";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { t } from "../../core/i18n/t.ts";

export type ImageSource = "paste" | "drop" | "slash";

export interface UploadedImage {
  attachmentId: string;
  url: string;
  width: number | null;
  height: number | null;
  alt: string;
}

export interface ImageUploadRequest {
  blob: Blob;
  source: ImageSource;
  placeholderId: string;
  fileName?: string;
  alt?: string;
  caption?: string;
}

export type ImageUploader = (request: ImageUploadRequest) => Promise<UploadedImage>;

const IMAGES_FRESH_MS = 30 * 60 * 1000;

function unwrap(body: unknown): Record<string, unknown> {
  const record = (body ?? {}) as Record<string, unknown>;
  const inner = record.data;
  return inner && typeof inner === "object" && !Array.isArray(inner) ? (inner as Record<string, unknown>) : record;
}

const positive = (v: unknown) => (typeof v === "number" && Number.isFinite(v) && v > 0 ? v : null);

export async function uploadDocumentImage(documentId: string, request: ImageUploadRequest): Promise<UploadedImage> {
  const form = new FormData();
  const fileName = request.fileName || (request.blob instanceof File ? request.blob.name : "") || "image";
  form.append("file", request.blob, fileName);
  form.append("source", request.source);
  if (request.alt) form.append("alt", request.alt);
  if (request.caption) form.append("caption", request.caption);
  const { data } = await apiClient.post<unknown>(apiEndpoints.documentImages.upload(documentId), form, { timeout: 120_000 });
  const answer = unwrap(data);
  if (typeof answer.id !== "string" || typeof answer.url !== "string") throw new Error(t("editor.image.upload_unreadable"));
  return { attachmentId: answer.id, url: answer.url, width: positive(answer.width), height: positive(answer.height), alt: typeof answer.alt === "string" ? answer.alt : "" };
}

export interface StoredImage {
  id: string;
  url: string;
}

export async function listDocumentImages(documentId: string): Promise<StoredImage[]> {
  const { data } = await apiClient.get<Envelope<unknown>>(apiEndpoints.documentImages.list(documentId));
  const raw = (data as { data?: unknown }).data;
  const items = Array.isArray(raw) ? raw : Array.isArray((raw as { items?: unknown })?.items) ? ((raw as { items: unknown[] }).items) : [];
  return items.flatMap((item) => {
    const r = item as Record<string, unknown>;
    return typeof r.id === "string" && typeof r.url === "string" ? [{ id: r.id, url: r.url }] : [];
  });
}

export function documentImagesQuery(documentId: string) {
  return { queryKey: queryKeys.documents.images(documentId), queryFn: () => listDocumentImages(documentId), staleTime: IMAGES_FRESH_MS };
}

/** The editor's uploader for one document: refreshes the image list, and tells the writer when it fails. */
export function documentImageUploader(documentId: () => string | null, queryClient: QueryClient): ImageUploader {
  return async (request) => {
    const id = documentId();
    try {
      if (!id) throw new Error(t("editor.save_failed"));
      const uploaded = await uploadDocumentImage(id, request);
      void queryClient.invalidateQueries({ queryKey: queryKeys.documents.images(id), exact: true });
      return uploaded;
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : t("editor.save_failed");
      addNotification({ type: "error", title: t("editor.image.upload_failed"), message });
      throw error;
    }
  };
}
