// One idea of the roadmap: its vote, status, description, subscription and comments.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { Link, useParams } from "react-router";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { marketingOrigin } from "../../core/brand/brands.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { usePageTitle } from "../../core/brand/usePageTitle.ts";
import { useInterfaceLanguage, useT } from "../../core/i18n/useT.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { addComment, fetchPost, toggleSubscription, type RoadmapPost } from "./roadmapApi.ts";
import { statusLabel, useMyVotes, useSignedIn, useSignInPrompt, useVoteHandler, VoteButton } from "./roadmapParts.tsx";
import "./roadmap.css";

export function PostDetailPage() {
  const t = useT();
  const brand = useBrand();
  const language = useInterfaceLanguage();
  const { slug = "" } = useParams();
  const queryClient = useQueryClient();
  const signedIn = useSignedIn();
  const prompt = useSignInPrompt();
  const votes = useMyVotes();
  const voting = useVoteHandler();
  const key = queryKeys.roadmap.post(slug);
  const post = useQuery({ queryKey: key, queryFn: () => fetchPost(slug), retry: false });
  usePageTitle(post.data?.title || t("roadmap.page_title"));
  const [subscribed, setSubscribed] = useState<boolean | null>(null);
  const [comment, setComment] = useState("");
  const [posting, setPosting] = useState(false);

  if (post.isPending) return <main className="kr-page"><div className="kr-card kr-card--placeholder" aria-hidden="true" /></main>;
  if (!post.data) {
    return (
      <main className="kr-page">
        <p>{t("roadmap.not_found")}</p>
        <Link to="/roadmap">{t("roadmap.back")}</Link>
      </main>
    );
  }
  const p = post.data;
  const voted = p.hasVoted ?? votes.has(p.id);
  const isSubscribed = subscribed ?? p.subscribed ?? false;

  const subscribe = async () => {
    if (!signedIn) return prompt("roadmap.login_to_subscribe_title", "roadmap.login_to_subscribe_message");
    try {
      const now = await toggleSubscription(p.id);
      setSubscribed(now);
      addNotification({
        type: "success",
        title: t(now ? "roadmap.subscribed_title" : "roadmap.unsubscribed_title"),
        message: t(now ? "roadmap.subscribed_message" : "roadmap.unsubscribed_message"),
      });
    } catch {
      addNotification({ type: "error", title: t("roadmap.subscription_failed_title"), message: t("roadmap.try_again") });
    }
  };

  const postComment = async () => {
    const body = comment.trim();
    if (!body) return;
    setPosting(true);
    try {
      const added = await addComment(p.id, body);
      queryClient.setQueryData<RoadmapPost>(key, (old) => (old ? { ...old, comments: [...(old.comments ?? []), added], commentCount: old.commentCount + 1 } : old));
      setComment("");
    } catch {
      addNotification({ type: "error", title: t("roadmap.comment_failed_title"), message: t("roadmap.try_again") });
    } finally {
      setPosting(false);
    }
  };

  const comments = p.comments ?? [];
  const dateFormat = new Intl.DateTimeFormat(language === "zh" ? "zh-CN" : language, { dateStyle: "medium" });

  return (
    <main className="kr-page kr-post">
      <Link to="/roadmap" className="kr-back">
        {t("roadmap.back")}
      </Link>
      <header className="kr-post__head">
        <VoteButton post={p} voted={voted} pending={voting.pending === p.id} onVote={() => void voting.vote(p, voted)} large />
        <div>
          <h1>{p.title}</h1>
          <p className="kr-card__meta">
            <span className="kr-status" data-status={p.status}>
              {statusLabel(t, p.status)}
            </span>
            {p.author.userId ? null : <span className="kr-official">{t("roadmap.team_badge", { brand: brand.name })}</span>}
            {p.status === "shipped" && p.changelogSlug ? (
              <a href={`${marketingOrigin(brand)}/changelog/${encodeURIComponent(p.changelogSlug)}`} target="_blank" rel="noopener noreferrer">
                {t("roadmap.shipped_in_changelog")}
              </a>
            ) : null}
          </p>
        </div>
        <Button variant="outline" size="sm" onClick={() => void subscribe()}>
          {t(isSubscribed ? "roadmap.unsubscribe" : "roadmap.subscribe")}
        </Button>
      </header>
      {p.description ? <p className="kr-post__description">{p.description}</p> : null}
      {p.declineReason ? (
        <p className="kr-muted">
          {t("roadmap.why_declined")} {p.declineReason}
        </p>
      ) : null}
      <section className="kr-comments">
        <h2>{t(comments.length === 1 ? "roadmap.comments_one" : "roadmap.comments_other", { count: comments.length })}</h2>
        {comments.length === 0 ? <p className="kr-muted">{t("roadmap.no_comments")}</p> : null}
        <ul>
          {comments.map((c) => (
            <li key={c.id} className="kr-comment" data-official={c.isOfficial || undefined}>
              <p className="kr-comment__author">
                {c.isOfficial ? brand.name : (c.authorName ?? t("roadmap.anonymous"))}
                {c.isOfficial ? <span className="kr-official">{t("roadmap.team_badge", { brand: brand.name })}</span> : null}
                <span className="kr-muted">{Number.isFinite(Date.parse(c.createdAt)) ? dateFormat.format(new Date(c.createdAt)) : ""}</span>
              </p>
              <p className="kr-comment__body">{c.body}</p>
            </li>
          ))}
        </ul>
        {signedIn ? (
          <form
            className="kr-comment-form"
            onSubmit={(e) => {
              e.preventDefault();
              void postComment();
            }}
          >
            <textarea className="k-input" rows={3} placeholder={t("roadmap.add_comment")} aria-label={t("roadmap.add_comment")} value={comment} onChange={(e) => setComment(e.target.value)} />
            <Button type="submit" size="sm" disabled={posting || comment.trim() === ""}>
              {t(posting ? "roadmap.posting" : "roadmap.comment")}
            </Button>
          </form>
        ) : (
          <p className="kr-muted">
            {t("roadmap.login_to_discuss")}{" "}
            <Link to={`/login?redirect=${encodeURIComponent(`/roadmap/${p.slug}`)}`}>{t("roadmap.log_in")}</Link>
          </p>
        )}
      </section>
    </main>
  );
}

export default PostDetailPage;
