// Feedback reports (kept, and listed by a control) and the public roadmap: boards,
// ideas in every status with votes and comments. Reading needs no sign-in; voting,
// submitting, commenting and subscribing do.
import { randomUUID } from "node:crypto";
import type { Ctx, StandIn } from "../standin.ts";
import { authenticate, userOfToken } from "./identity.ts";

type Status = "under_review" | "planned" | "in_progress" | "shipped" | "declined";

interface Comment {
  id: string;
  body: string;
  authorName: string | null;
  isOfficial: boolean;
  createdAt: string;
}

interface Post {
  id: string;
  slug: string;
  boardId: string;
  title: string;
  excerpt: string;
  description: string;
  status: Status;
  votes: Set<string>;
  /** Votes counted before the stand-in started (people who are not users here). */
  baseVotes: number;
  plannedQuarter: string | null;
  tags: string[];
  changelogSlug: string | null;
  declineReason: string | null;
  authorId: string | null;
  comments: Comment[];
  subscribers: Set<string>;
  createdAt: string;
}

interface FeedbackState {
  reports: Array<{ at: string; userId: string | null; body: unknown }>;
  boards: Array<{ id: string; key: string; name: string }>;
  posts: Post[];
}

const day = (n: number) => new Date(Date.UTC(2026, 0, 1 + n)).toISOString();

function seedPosts(): Post[] {
  const post = (n: number, title: string, status: Status, boardId: string, over: Partial<Post> = {}): Post => ({
    id: `post-${n}`,
    slug: title.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, ""),
    boardId,
    title,
    excerpt: `${title}: what writers asked for.`,
    description: `${title}.\n\nWriters asked for this in several reports.`,
    status,
    votes: new Set(),
    baseVotes: 10 - n,
    plannedQuarter: null,
    tags: [],
    changelogSlug: null,
    declineReason: null,
    authorId: `user-${n}`,
    comments: [],
    subscribers: new Set(),
    createdAt: day(n),
    ...over,
  });
  return [
    post(1, "Offline mode for the desktop app", "under_review", "board-features", { tags: ["desktop"] }),
    post(2, "Zotero group libraries", "planned", "board-integrations", { plannedQuarter: "Q2 2026", tags: ["citations"] }),
    post(3, "Side-by-side translation view", "in_progress", "board-features", {
      plannedQuarter: "Q1 2026",
      comments: [
        { id: "c1", body: "This would help my thesis a lot.", authorName: "Mira", isOfficial: false, createdAt: day(3) },
        { id: "c2", body: "We are building it now. <b>Soon</b>.", authorName: null, isOfficial: true, createdAt: day(4) },
      ],
    }),
    post(4, "Chicago notes and bibliography", "shipped", "board-features", { changelogSlug: "1.4.0 notes", authorId: null }),
    post(5, "Dark <script>alert(1)</script> theme for PDFs", "declined", "board-features", { declineReason: "The reader follows the app theme already.", baseVotes: 0 }),
  ];
}

function state(app: StandIn): FeedbackState {
  return app.store<FeedbackState>("feedback", () => ({
    reports: [],
    boards: [
      { id: "board-features", key: "features", name: "Features" },
      { id: "board-integrations", key: "integrations", name: "Integrations" },
    ],
    posts: seedPosts(),
  }));
}

function viewerOf(ctx: Ctx): string | null {
  return ctx.bearer ? (userOfToken(ctx.app, ctx.bearer)?.profile.id ?? null) : null;
}

function wire(post: Post, viewer: string | null, full = false) {
  return {
    id: post.id,
    slug: post.slug,
    title: post.title,
    excerpt: post.excerpt,
    status: post.status,
    voteCount: post.baseVotes + post.votes.size,
    ...(viewer ? { hasVoted: post.votes.has(viewer) } : {}),
    commentCount: post.comments.length,
    plannedQuarter: post.plannedQuarter,
    tags: post.tags,
    changelogSlug: post.changelogSlug,
    declineReason: post.declineReason,
    author: { userId: post.authorId },
    ...(full ? { description: post.description, comments: post.comments, subscribed: viewer ? post.subscribers.has(viewer) : false } : {}),
  };
}

export function registerFeedback(app: StandIn): void {
  app.route("POST", "/v1/feedback", (ctx) => {
    const body = (ctx.body ?? {}) as Record<string, unknown>;
    const viewer = viewerOf(ctx);
    if (typeof body.title !== "string" || typeof body.description !== "string") return ctx.fail(400, "VALIDATION_ERROR", "title and description are required");
    if (typeof body.website === "string" && body.website !== "") return ctx.fail(400, "VALIDATION_ERROR", "Invalid input");
    state(app).reports.push({ at: new Date().toISOString(), userId: viewer, body });
    ctx.ok({ received: true }, undefined, 201);
  });
  app.route("GET", "/__control/feedback", (ctx) => ctx.send(200, { reports: state(app).reports }));

  app.route("GET", "/v1/roadmap/boards", (ctx) => ctx.ok(state(app).boards));

  app.route("GET", "/v1/roadmap", (ctx) => {
    const viewer = viewerOf(ctx);
    const columns = (["planned", "in_progress", "shipped"] as const).map((status) => ({
      status,
      posts: state(app).posts.filter((p) => p.status === status).map((p) => wire(p, viewer)),
    }));
    ctx.ok({ columns });
  });

  app.route("GET", "/v1/roadmap/posts", (ctx) => {
    const q = ctx.url.searchParams;
    const viewer = viewerOf(ctx);
    const s = state(app);
    let posts = [...s.posts];
    const board = q.get("board");
    if (board) posts = posts.filter((p) => s.boards.find((b) => b.id === p.boardId)?.key === board || p.boardId === board);
    const status = q.get("status");
    if (status) posts = posts.filter((p) => p.status === status);
    const tag = q.get("tag");
    if (tag) posts = posts.filter((p) => p.tags.includes(tag));
    const text = (q.get("q") ?? "").toLowerCase();
    if (text) posts = posts.filter((p) => p.title.toLowerCase().includes(text) || p.description.toLowerCase().includes(text));
    const sort = q.get("sort") ?? "trending";
    const votes = (p: Post) => p.baseVotes + p.votes.size;
    posts.sort(sort === "new" ? (a, b) => (a.createdAt < b.createdAt ? 1 : -1) : (a, b) => votes(b) - votes(a));
    const limit = Math.min(50, Math.max(1, Number(q.get("limit") ?? 20) || 20));
    const start = Number(q.get("cursor") ?? 0) || 0;
    const page = posts.slice(start, start + limit);
    ctx.ok({ items: page.map((p) => wire(p, viewer)), nextCursor: start + limit < posts.length ? String(start + limit) : null });
  });

  app.route("GET", "/v1/roadmap/posts/:slug", (ctx) => {
    const post = state(app).posts.find((p) => p.slug === ctx.params.slug);
    if (!post) return ctx.fail(404, "NOT_FOUND", "No such idea");
    ctx.ok(wire(post, viewerOf(ctx), true));
  });

  app.route("POST", "/v1/roadmap/posts", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const b = (ctx.body ?? {}) as Record<string, unknown>;
    const s = state(app);
    if (typeof b.website === "string" && b.website !== "") return ctx.fail(400, "VALIDATION_ERROR", "Invalid input");
    if (!s.boards.some((x) => x.id === b.boardId) || typeof b.title !== "string" || !b.title.trim() || typeof b.description !== "string" || !b.description.trim()) {
      return ctx.fail(400, "VALIDATION_ERROR", "board, title and description are required");
    }
    const title = b.title.trim().slice(0, 120);
    const post: Post = {
      id: randomUUID(),
      slug: `${title.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "") || "idea"}-${s.posts.length + 1}`,
      boardId: b.boardId as string,
      title,
      excerpt: b.description.trim().slice(0, 140),
      description: b.description.trim(),
      status: "under_review",
      votes: new Set([user.profile.id]),
      baseVotes: 0,
      plannedQuarter: null,
      tags: [],
      changelogSlug: null,
      declineReason: null,
      authorId: user.profile.id,
      comments: [],
      subscribers: new Set(),
      createdAt: new Date().toISOString(),
    };
    s.posts.push(post);
    ctx.ok(wire(post, user.profile.id, true), undefined, 201);
  });

  const vote = (add: boolean) => (ctx: Ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const post = state(app).posts.find((p) => p.id === ctx.params.id);
    if (!post) return ctx.fail(404, "NOT_FOUND", "No such idea");
    if (add) post.votes.add(user.profile.id);
    else post.votes.delete(user.profile.id);
    ctx.ok({ postId: post.id, voteCount: post.baseVotes + post.votes.size, hasVoted: add });
  };
  app.route("POST", "/v1/roadmap/posts/:id/vote", vote(true));
  app.route("DELETE", "/v1/roadmap/posts/:id/vote", vote(false));

  app.route("POST", "/v1/roadmap/posts/:id/comments", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const post = state(app).posts.find((p) => p.id === ctx.params.id);
    if (!post) return ctx.fail(404, "NOT_FOUND", "No such idea");
    const body = (ctx.body as { body?: unknown } | undefined)?.body;
    if (typeof body !== "string" || !body.trim()) return ctx.fail(400, "VALIDATION_ERROR", "body is required");
    const comment: Comment = { id: randomUUID(), body: body.trim(), authorName: user.profile.name, isOfficial: false, createdAt: new Date().toISOString() };
    post.comments.push(comment);
    ctx.ok(comment, undefined, 201);
  });

  app.route("POST", "/v1/roadmap/posts/:id/subscribe", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    const post = state(app).posts.find((p) => p.id === ctx.params.id);
    if (!post) return ctx.fail(404, "NOT_FOUND", "No such idea");
    const subscribed = !post.subscribers.has(user.profile.id);
    if (subscribed) post.subscribers.add(user.profile.id);
    else post.subscribers.delete(user.profile.id);
    ctx.ok({ subscribed });
  });

  app.route("GET", "/v1/roadmap/my/votes", (ctx) => {
    const user = authenticate(ctx);
    if (!user) return;
    ctx.ok(state(app).posts.filter((p) => p.votes.has(user.profile.id)).map((p) => p.id));
  });

}
