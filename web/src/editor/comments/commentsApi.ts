// The comment-thread calls of one document. A list read belongs to the user who was
// signed in when it started: if another user is signed in by the time it answers,
// the answer is refused rather than shown to the wrong person.
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { authStore } from "../../core/session/authStore.ts";
import type { CommentThread } from "./threadList.ts";

export const ACCOUNT_CHANGED = "Account changed";

export const commentThreadsKey = (userId: string, documentId: string) => ["comment-threads", userId, documentId] as const;

const signedInUserId = () => authStore.getState().user?.id ?? null;

export async function listCommentThreads(userId: string, documentId: string): Promise<CommentThread[]> {
  if (signedInUserId() !== userId) throw new Error(ACCOUNT_CHANGED);
  const res = await apiClient.get<Envelope<CommentThread[]>>(apiEndpoints.comments.threads(documentId));
  if (signedInUserId() !== userId) throw new Error(ACCOUNT_CHANGED);
  return Array.isArray(res.data.data) ? res.data.data : [];
}

export async function createCommentThread(documentId: string, anchorFrom: number, anchorTo: number, body: string): Promise<CommentThread> {
  const res = await apiClient.post<Envelope<CommentThread>>(apiEndpoints.comments.threads(documentId), { anchorFrom, anchorTo, body });
  return res.data.data;
}

export async function replyToThread(threadId: string, body: string): Promise<void> {
  await apiClient.post(apiEndpoints.comments.replies(threadId), { body });
}

export async function setThreadStatus(threadId: string, status: "open" | "resolved"): Promise<void> {
  await apiClient.patch(apiEndpoints.comments.thread(threadId), { status });
}

export async function deleteThread(threadId: string): Promise<void> {
  await apiClient.delete(apiEndpoints.comments.thread(threadId));
}
