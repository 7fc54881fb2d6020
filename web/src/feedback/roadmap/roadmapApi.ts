// The public roadmap's calls and records, and the vote that changes every cached copy
// of a post at once and puts them back when the server refuses.
import { z } from "zod";
import type { InfiniteData, QueryClient } from "@tanstack/react-query";
import { apiClient, type Envelope } from "../../core/api/apiClient.ts";
import { apiEndpoints } from "../../core/api/apiEndpoints.ts";
import { queryKeys } from "../../core/api/queryKeys.ts";

const roadmapPaths = apiEndpoints.roadmap;

export const ROADMAP_STATUSES = ["under_review", "planned", "in_progress", "shipped", "declined"] as const;

const text = z.string().nullable().optional().catch(null).transform((v) => v ?? null);

const commentSchema = z.object({
  id: z.string(),
  body: z.string().catch(""),
  authorName: text,
  isOfficial: z.boolean().catch(false),
  createdAt: z.string().catch(""),
});
export type RoadmapComment = z.output<typeof commentSchema>;

export const postSchema = z.object({
  id: z.string(),
  slug: z.string(),
  title: z.string().catch(""),
  excerpt: z.string().catch(""),
  description: z.string().optional().catch(undefined),
  status: z.string().catch("under_review"),
  voteCount: z.number().catch(0),
  hasVoted: z.boolean().optional().catch(undefined),
  commentCount: z.number().catch(0),
  plannedQuarter: text,
  tags: z.array(z.string()).catch([]),
  changelogSlug: text,
  declineReason: text,
  author: z.object({ userId: text }).catch({ userId: null }),
  comments: z.array(commentSchema).optional().catch(undefined),
  subscribed: z.boolean().optional().catch(undefined),
});
export type RoadmapPost = z.output<typeof postSchema>;

export interface PostsPage {
  items: RoadmapPost[];
  nextCursor: string | null;
}

export interface RoadmapBoard {
  id: string;
  key: string;
  name: string;
}

const parsePosts = (list: unknown): RoadmapPost[] =>
  (Array.isArray(list) ? list : []).flatMap((p) => {
    const parsed = postSchema.safeParse(p);
    return parsed.success ? [parsed.data] : [];
  });

export async function fetchBoards(): Promise<RoadmapBoard[]> {
  const { data } = await apiClient.get<Envelope<unknown[]>>(roadmapPaths.boards);
  return z.array(z.object({ id: z.string(), key: z.string(), name: z.string() })).catch([]).parse(data.data);
}

export async function fetchColumns(): Promise<Array<{ status: string; posts: RoadmapPost[] }>> {
  const { data } = await apiClient.get<Envelope<{ columns?: Array<{ status?: unknown; posts?: unknown }> }>>(roadmapPaths.columns);
  return (data.data?.columns ?? []).map((c) => ({ status: String(c.status ?? ""), posts: parsePosts(c.posts) }));
}

export interface PostFilter {
  board: string;
  status: string;
  sort: "trending" | "top" | "new";
  q: string;
}

export async function fetchPosts(filter: PostFilter, cursor: string | null): Promise<PostsPage> {
  const params: Record<string, string | number> = { sort: filter.sort, limit: 20 };
  if (filter.board) params.board = filter.board;
  if (filter.status) params.status = filter.status;
  if (filter.q) params.q = filter.q;
  if (cursor) params.cursor = cursor;
  const { data } = await apiClient.get<Envelope<{ items?: unknown; nextCursor?: unknown }>>(roadmapPaths.posts, { params });
  return { items: parsePosts(data.data?.items), nextCursor: typeof data.data?.nextCursor === "string" ? data.data.nextCursor : null };
}

export async function fetchPost(slug: string): Promise<RoadmapPost> {
  const { data } = await apiClient.get<Envelope<unknown>>(roadmapPaths.post(slug));
  return postSchema.parse(data.data);
}

export async function fetchMyVotes(): Promise<string[]> {
  const { data } = await apiClient.get<Envelope<unknown>>(roadmapPaths.myVotes);
  return z.array(z.string()).catch([]).parse(data.data);
}

export async function submitIdea(body: { boardId: string; title: string; description: string; website: string }): Promise<RoadmapPost> {
  const { data } = await apiClient.post<Envelope<unknown>>(roadmapPaths.posts, body);
  return postSchema.parse(data.data);
}

export async function addComment(postId: string, body: string): Promise<RoadmapComment> {
  const { data } = await apiClient.post<Envelope<unknown>>(roadmapPaths.comments(postId), { body });
  return commentSchema.parse(data.data);
}

export async function toggleSubscription(postId: string): Promise<boolean> {
  const { data } = await apiClient.post<Envelope<{ subscribed?: unknown }>>(roadmapPaths.subscribe(postId));
  return data.data?.subscribed === true;
}

export interface VoteAnswer {
  postId: string;
  voteCount: number;
  hasVoted: boolean;
}

async function sendVote(postId: string, vote: boolean): Promise<VoteAnswer> {
  const path = roadmapPaths.vote(postId);
  const { data } = vote ? await apiClient.post<Envelope<VoteAnswer>>(path) : await apiClient.delete<Envelope<VoteAnswer>>(path);
  return data.data;
}

// ---- every cached copy of a post ---------------------------------------------------

type Patch = (post: RoadmapPost) => RoadmapPost;

function patchAll(queryClient: QueryClient, postId: string, patch: Patch): void {
  const apply = (post: RoadmapPost) => (post.id === postId ? patch(post) : post);
  queryClient.setQueriesData<InfiniteData<PostsPage>>({ queryKey: [...queryKeys.roadmap.all, "posts"] }, (data) =>
    data ? { ...data, pages: data.pages.map((page) => ({ ...page, items: page.items.map(apply) })) } : data,
  );
  queryClient.setQueryData<Array<{ status: string; posts: RoadmapPost[] }>>(queryKeys.roadmap.columns, (columns) =>
    columns?.map((c) => ({ ...c, posts: c.posts.map(apply) })),
  );
  queryClient.setQueriesData<RoadmapPost>({ queryKey: [...queryKeys.roadmap.all, "post"] }, (post) => (post ? apply(post) : post));
}

/**
 * Votes (or takes the vote back) at once in every cached copy, then asks the server:
 * its answer is written into every copy; a refusal restores what was there before.
 */
export async function voteOnPost(queryClient: QueryClient, post: RoadmapPost, voted: boolean, send = sendVote): Promise<void> {
  const snapshots = queryClient.getQueriesData({ queryKey: queryKeys.roadmap.all });
  const vote = !voted;
  patchAll(queryClient, post.id, (p) => ({ ...p, hasVoted: vote, voteCount: Math.max(0, p.voteCount + (vote ? 1 : -1)) }));
  try {
    const answer = await send(post.id, vote);
    patchAll(queryClient, post.id, (p) => ({ ...p, hasVoted: answer.hasVoted, voteCount: answer.voteCount }));
  } catch (error) {
    for (const [key, data] of snapshots) queryClient.setQueryData(key, data);
    throw error;
  } finally {
    void queryClient.invalidateQueries({ queryKey: queryKeys.roadmap.myVotes });
  }
}
