import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it, vi } from "vitest";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { voteOnPost, type RoadmapPost } from "./roadmapApi.ts";

const post = (over: Partial<RoadmapPost> = {}): RoadmapPost => ({
  id: "p1",
  slug: "p1",
  title: "Idea",
  excerpt: "",
  status: "planned",
  voteCount: 3,
  hasVoted: false,
  commentCount: 0,
  plannedQuarter: null,
  tags: [],
  changelogSlug: null,
  declineReason: null,
  author: { userId: "u" },
  ...over,
});

function cacheWith(p: RoadmapPost) {
  const client = new QueryClient();
  client.setQueryData(queryKeys.roadmap.posts({ sort: "top" }), { pages: [{ items: [p], nextCursor: null }], pageParams: [null] });
  client.setQueryData(queryKeys.roadmap.columns, [{ status: "planned", posts: [p] }]);
  client.setQueryData(queryKeys.roadmap.post("p1"), p);
  return client;
}

const copies = (client: QueryClient) => [
  (client.getQueryData(queryKeys.roadmap.posts({ sort: "top" })) as { pages: Array<{ items: RoadmapPost[] }> }).pages[0]!.items[0]!,
  (client.getQueryData(queryKeys.roadmap.columns) as Array<{ posts: RoadmapPost[] }>)[0]!.posts[0]!,
  client.getQueryData(queryKeys.roadmap.post("p1")) as RoadmapPost,
];

describe("voting on a roadmap post", () => {
  it("changes every cached copy at once and then takes the server's count", async () => {
    const client = cacheWith(post());
    let seenWhilePending: number[] = [];
    await voteOnPost(client, post(), false, async () => {
      seenWhilePending = copies(client).map((c) => c.voteCount);
      return { postId: "p1", voteCount: 10, hasVoted: true };
    });
    expect(seenWhilePending).toEqual([4, 4, 4]);
    expect(copies(client).map((c) => [c.voteCount, c.hasVoted])).toEqual([[10, true], [10, true], [10, true]]);
  });

  it("a failed vote springs back in every copy; taking back a vote at 0 keeps 0", async () => {
    const client = cacheWith(post());
    const send = vi.fn(async () => {
      throw new Error("offline");
    });
    await expect(voteOnPost(client, post(), false, send)).rejects.toThrow("offline");
    expect(copies(client).map((c) => [c.voteCount, c.hasVoted])).toEqual([[3, false], [3, false], [3, false]]);

    const zero = cacheWith(post({ voteCount: 0, hasVoted: true }));
    await voteOnPost(zero, post({ voteCount: 0, hasVoted: true }), true, async () => {
      expect(copies(zero)[0]!.voteCount).toBe(0);
      return { postId: "p1", voteCount: 0, hasVoted: false };
    });
  });
});
