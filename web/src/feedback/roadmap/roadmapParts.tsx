// Pieces the roadmap pages share: the vote handler, the vote button, a post card, the
// submit dialog and the sign-in prompt. Posts and comments are shown as text.
import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { Dialog } from "radix-ui";
import { ChevronUp, MessageSquare } from "lucide-react";
import { useState } from "react";
import { Link, useLocation, useNavigate } from "react-router";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { marketingOrigin } from "../../core/brand/brands.ts";
import { useBrand } from "../../core/brand/BrandContext.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { authStore } from "../../core/session/authStore.ts";
import { addNotification } from "../../core/ui/toastStore.ts";
import { Button } from "../../ui/Button.tsx";
import { fetchMyVotes, submitIdea, voteOnPost, type RoadmapBoard, type RoadmapPost } from "./roadmapApi.ts";

export function useSignedIn(): boolean {
  return authStore((s) => s.isAuthenticated);
}

/** Tells a signed-out visitor why, and takes them to sign-in with this page remembered. */
export function useSignInPrompt() {
  const t = useT();
  const navigate = useNavigate();
  const location = useLocation();
  return (titleKey: string, messageKey: string) => {
    addNotification({ type: "info", title: t(titleKey), message: t(messageKey) });
    void navigate(`/login?redirect=${encodeURIComponent(location.pathname + location.search)}`);
  };
}

export function useMyVotes(): Set<string> {
  const signedIn = useSignedIn();
  const votes = useQuery({ queryKey: queryKeys.roadmap.myVotes, queryFn: fetchMyVotes, enabled: signedIn, staleTime: 60_000 });
  return new Set(votes.data ?? []);
}

export function useVoteHandler() {
  const t = useT();
  const queryClient = useQueryClient();
  const signedIn = useSignedIn();
  const prompt = useSignInPrompt();
  const [pending, setPending] = useState<string | null>(null);
  const vote = async (post: RoadmapPost, voted: boolean) => {
    if (!signedIn) return prompt("roadmap.login_to_vote_title", "roadmap.login_to_vote_message");
    if (pending) return;
    setPending(post.id);
    try {
      await voteOnPost(queryClient, post, voted);
    } catch {
      addNotification({ type: "error", title: t("roadmap.vote_failed") });
    } finally {
      setPending(null);
    }
  };
  return { vote, pending };
}

export function statusLabel(t: (key: string) => string, status: string): string {
  const known = ["under_review", "planned", "in_progress", "shipped", "declined"];
  return known.includes(status) ? t(`roadmap.status.${status}`) : status;
}

export function VoteButton({ post, voted, onVote, pending, large }: { post: RoadmapPost; voted: boolean; onVote: () => void; pending: boolean; large?: boolean }) {
  const t = useT();
  return (
    <button
      type="button"
      className={large ? "kr-vote kr-vote--large" : "kr-vote"}
      aria-pressed={voted}
      aria-label={t(voted ? "roadmap.remove_vote" : "roadmap.upvote")}
      disabled={pending}
      onClick={onVote}
      data-testid="vote"
    >
      <ChevronUp size={16} aria-hidden="true" />
      <span>{post.voteCount}</span>
    </button>
  );
}

export function PostCard({ post, votes, voting, compact }: { post: RoadmapPost; votes: Set<string>; voting: ReturnType<typeof useVoteHandler>; compact?: boolean }) {
  const t = useT();
  const brand = useBrand();
  const voted = post.hasVoted ?? votes.has(post.id);
  return (
    <article className="kr-card" data-testid="roadmap-post">
      {compact ? null : <VoteButton post={post} voted={voted} pending={voting.pending === post.id} onVote={() => void voting.vote(post, voted)} />}
      <div className="kr-card__main">
        <Link className="kr-card__title" to={`/roadmap/${encodeURIComponent(post.slug)}`}>
          {post.title}
        </Link>
        <p className="kr-card__excerpt">{post.excerpt}</p>
        <p className="kr-card__meta">
          {compact ? null : <span className="kr-status" data-status={post.status}>{statusLabel(t, post.status)}</span>}
          {post.status === "shipped" && post.changelogSlug ? (
            <a href={`${marketingOrigin(brand)}/changelog/${encodeURIComponent(post.changelogSlug)}`} target="_blank" rel="noopener noreferrer">
              {t("roadmap.view_changelog")}
            </a>
          ) : null}
          <span>
            <MessageSquare size={12} aria-hidden="true" /> {post.commentCount}
          </span>
          {post.plannedQuarter ? <span>{post.plannedQuarter}</span> : null}
          {post.tags.map((tag) => (
            <span key={tag} className="kr-tag">
              {tag}
            </span>
          ))}
        </p>
      </div>
    </article>
  );
}

export function SubmitIdeaDialog({ open, onClose, boards, boardId }: { open: boolean; onClose: () => void; boards: RoadmapBoard[]; boardId?: string }) {
  const t = useT();
  const brand = useBrand();
  const queryClient = useQueryClient();
  const [form, setForm] = useState({ boardId: boardId ?? boards[0]?.id ?? "", title: "", description: "", website: "" });
  const chosenBoard = form.boardId || boards[0]?.id || "";
  const submit = useMutation({
    mutationFn: () => submitIdea({ boardId: chosenBoard, title: form.title.trim(), description: form.description.trim(), website: form.website }),
    onSuccess: () => {
      setForm({ boardId: chosenBoard, title: "", description: "", website: "" });
      onClose();
      addNotification({ type: "success", title: t("roadmap.submitted_title"), message: t("roadmap.submitted_message") });
      void queryClient.invalidateQueries({ queryKey: queryKeys.roadmap.all });
    },
    onError: () => addNotification({ type: "error", title: t("roadmap.submit_failed_title"), message: t("roadmap.submit_failed_message") }),
  });
  const ready = chosenBoard !== "" && form.title.trim() !== "" && form.description.trim() !== "";
  return (
    <Dialog.Root open={open} onOpenChange={(next) => (next ? undefined : onClose())}>
      <Dialog.Portal>
        <Dialog.Overlay className="k-dialog-backdrop" />
        <Dialog.Content className="k-dialog kr-submit">
          <Dialog.Title className="k-dialog__title">{t("roadmap.submit_title")}</Dialog.Title>
          <Dialog.Description className="k-dialog__description">{t("roadmap.submit_description", { brand: brand.name })}</Dialog.Description>
          <form
            className="kr-form"
            onSubmit={(e) => {
              e.preventDefault();
              if (ready) submit.mutate();
            }}
          >
            <label>
              {t("roadmap.board")}
              <select className="k-input" value={chosenBoard} onChange={(e) => setForm({ ...form, boardId: e.target.value })}>
                {boards.map((b) => (
                  <option key={b.id} value={b.id}>
                    {b.name}
                  </option>
                ))}
              </select>
            </label>
            <label>
              {t("roadmap.idea_title")}
              <input className="k-input" maxLength={120} value={form.title} onChange={(e) => setForm({ ...form, title: e.target.value })} />
            </label>
            <label>
              {t("roadmap.idea_description")}
              <textarea className="k-input" rows={4} value={form.description} onChange={(e) => setForm({ ...form, description: e.target.value })} />
            </label>
            <input className="kf-trap" tabIndex={-1} autoComplete="off" aria-hidden="true" value={form.website} onChange={(e) => setForm({ ...form, website: e.target.value })} />
            <div className="k-dialog__actions">
              <Button type="button" variant="ghost" onClick={onClose}>
                {t("common.cancel")}
              </Button>
              <Button type="submit" disabled={!ready || submit.isPending}>
                {t(submit.isPending ? "roadmap.submitting" : "roadmap.submit_idea")}
              </Button>
            </div>
          </form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
