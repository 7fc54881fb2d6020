// The review controls of proposed edits on the editing surface: the pending bar at
// the bottom (count, countdown, accept all, reject all, pause, and the list to go
// through the edits one by one) and the small popover beside an edit the writer
// points at, focuses or clicks.
import { useEffect, useRef, useState, type CSSProperties } from "react";
import { createPortal } from "react-dom";
import type { Editor } from "@tiptap/core";
import { Check, ChevronDown, ChevronUp, Pause, Play, X } from "lucide-react";
import { useT } from "../../core/i18n/useT.ts";
import { useUncoveredSpan } from "../../core/ui/coveredPage.ts";
import type { ShownEditView } from "../../editor/proposedEdits/cowriterDiffPlugin.ts";
import { useEditReview, type EditReview } from "./useEditReview.ts";
import "./reviewBar.css";

type Translate = ReturnType<typeof useT>;

function listText(t: Translate, view: ShownEditView): string {
  return view.edit.text?.trim() || view.edit.reason?.trim() || t("cowriter.edits.delete");
}

function popoverText(t: Translate, view: ShownEditView): string {
  return view.edit.reason?.trim() || view.edit.text?.trim() || t("cowriter.edits.delete");
}

function EditButtons({ review, id, n }: { review: EditReview; id: string; n: number }) {
  const t = useT();
  return (
    <span className="cw-review__buttons">
      <button type="button" className="cw-review__accept" aria-label={t("cowriter.edits.accept_one", { n })} onClick={() => review.acceptEdit(id)}>
        <Check size={14} aria-hidden="true" />
        {t("cowriter.edits.accept")}
      </button>
      <button type="button" className="cw-review__reject" aria-label={t("cowriter.edits.reject_one", { n })} onClick={() => review.rejectEdit(id)}>
        <X size={14} aria-hidden="true" />
        {t("cowriter.edits.reject")}
      </button>
    </span>
  );
}

interface PopoverAt {
  id: string;
  left: number;
  top: number;
}

/** Opens beside a pending edit's element in the editor; never takes focus. */
function useEditPopover(editor: Editor, review: EditReview): [PopoverAt | null, () => void] {
  const [at, setAt] = useState<PopoverAt | null>(null);
  const reviewRef = useRef(review);
  reviewRef.current = review;

  useEffect(() => {
    const dom = editor.view.dom as HTMLElement;
    const open = (event: Event) => {
      const target = (event.target as Element | null)?.closest?.("[data-cw-edit-id]");
      if (!target || !dom.contains(target)) return;
      const id = target.getAttribute("data-cw-edit-id") ?? "";
      if (!reviewRef.current.pending.some((e) => e.id === id)) return;
      reviewRef.current.stopCountdown();
      const rect = target.getBoundingClientRect();
      setAt((current) => (current?.id === id ? current : { id, left: rect.left, top: rect.bottom + 6 }));
    };
    const close = () => setAt(null);
    dom.addEventListener("pointerover", open);
    dom.addEventListener("focusin", open);
    dom.addEventListener("click", open);
    window.addEventListener("scroll", close, true);
    window.addEventListener("resize", close);
    return () => {
      dom.removeEventListener("pointerover", open);
      dom.removeEventListener("focusin", open);
      dom.removeEventListener("click", open);
      window.removeEventListener("scroll", close, true);
      window.removeEventListener("resize", close);
    };
  }, [editor]);

  // An edit that was accepted, rejected or went stale takes its popover with it.
  const shownId = at && review.pending.some((e) => e.id === at.id) ? at.id : null;
  useEffect(() => {
    if (at && !shownId) setAt(null);
  }, [at, shownId]);

  return [shownId ? at : null, () => setAt(null)];
}

function EditPopover({ review, at, onDone }: { review: EditReview; at: PopoverAt; onDone: () => void }) {
  const t = useT();
  const index = review.edits.findIndex((e) => e.id === at.id);
  const view = review.edits[index];
  if (!view) return null;
  const wrapped: EditReview = {
    ...review,
    acceptEdit: (id) => {
      onDone();
      return review.acceptEdit(id);
    },
    rejectEdit: (id) => {
      onDone();
      return review.rejectEdit(id);
    },
  };
  return createPortal(
    <div
      className="cw-review__popover"
      role="group"
      aria-label={t("cowriter.edits.review_each")}
      style={{ left: at.left, top: at.top }}
      onPointerDown={(event) => event.preventDefault()}
    >
      <p className="cw-review__popover-text">{popoverText(t, view)}</p>
      <EditButtons review={wrapped} id={view.id} n={index + 1} />
    </div>,
    document.body,
  );
}

export function ReviewBar({ editor, documentId }: { editor: Editor; documentId: string }) {
  const t = useT();
  const review = useEditReview(editor, documentId);
  const [listOpen, setListOpen] = useState(false);
  const [popover, closePopover] = useEditPopover(editor, review);
  // Beside a panel floating over the page, the bar stays in the part of the page left in view.
  const self = useRef<HTMLDivElement>(null);
  const span = useUncoveredSpan(self, review.hasPending);
  if (!review.hasPending) return null;

  const counting = review.countdownMs !== null && review.autoAccept;
  const paused = !counting;
  const n = review.pending.length;
  return (
    <div
      ref={self}
      className="cw-review"
      data-testid="edit-review-bar"
      style={span ? ({ "--cw-span-left": `${span.left}px`, "--cw-span-width": `${span.width}px` } as CSSProperties) : undefined}
    >
      {popover ? <EditPopover review={review} at={popover} onDone={closePopover} /> : null}
      {listOpen ? (
        <ol className="cw-review__list" role="group" aria-label={t("cowriter.edits.review_each")} onFocus={review.stopCountdown} id={`cw-review-list-${documentId}`}>
          {review.pending.map((view, index) => (
            <li key={view.id} className="cw-review__item">
              <span className="cw-review__item-text">{listText(t, view)}</span>
              <EditButtons review={review} id={view.id} n={index + 1} />
            </li>
          ))}
        </ol>
      ) : null}
      <div className="cw-review__bar" role="toolbar" aria-label={t("cowriter.edits.toolbar")}>
        <button
          type="button"
          className="cw-review__toggle"
          aria-expanded={listOpen}
          aria-controls={`cw-review-list-${documentId}`}
          onClick={() => {
            review.stopCountdown();
            setListOpen((open) => !open);
          }}
        >
          {listOpen ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronUp size={14} aria-hidden="true" />}
          {t(n === 1 ? "cowriter.edits.pending_one" : "cowriter.edits.pending_other", { n })}
        </button>
        {counting ? (
          <span className="cw-review__countdown" role="timer" aria-live="off">
            {t("cowriter.edits.countdown", { n: Math.ceil((review.countdownMs ?? 0) / 1000) })}
          </span>
        ) : null}
        <button type="button" className="cw-review__accept" aria-label={t("cowriter.edits.accept_all_aria")} onClick={review.acceptAll}>
          <Check size={14} aria-hidden="true" />
          {t("cowriter.edits.accept_all")}
        </button>
        <button type="button" className="cw-review__reject" aria-label={t("cowriter.edits.reject_all_aria")} onClick={review.rejectAll}>
          <X size={14} aria-hidden="true" />
          {t("cowriter.edits.reject_all")}
        </button>
        <button
          type="button"
          className="cw-review__pause"
          aria-pressed={paused}
          aria-label={paused ? t("cowriter.edits.resume") : t("cowriter.edits.pause")}
          title={paused ? t("cowriter.edits.resume") : t("cowriter.edits.pause")}
          onClick={review.pauseOrResume}
        >
          {paused ? <Play size={14} aria-hidden="true" /> : <Pause size={14} aria-hidden="true" />}
        </button>
      </div>
    </div>
  );
}
