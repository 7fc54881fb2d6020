// The guided tour: five spotlight steps over the document workspace, each on an element
// marked with `data-tour-id`. It starts when a document editor is ready, skips a step
// whose target is hidden in the direction the writer travels, and stays away from
// windows of 1180 px and less.
import { CheckSquare, FilePlus, LayoutGrid, PenLine, Type, type LucideIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { useT } from "../../core/i18n/useT.ts";
import { tourStore, TOUR_LAST_STEP } from "../../core/ui/tourStore.ts";
import { useViewportWidth } from "../../core/ui/useViewportWidth.ts";
import { editorStore } from "../../editor/editorStore.ts";
import { Button } from "../../ui/Button.tsx";
import { cardPosition, placeCard, ARROW, type Rect, type Side } from "./placeCard.ts";
import "./tour.css";

export const TOUR_MIN_WIDTH = 1181;
const TOTAL = TOUR_LAST_STEP + 1;
const SPOTLIGHT_PAD = 6;
const SPOTLIGHT_CLASS = "kestro-tour-spotlight-target";

interface TourStep {
  target: string;
  titleKey: string;
  bodyKey: string;
  sides: readonly Side[];
  icon: LucideIcon;
}

export const TOUR_STEPS: readonly TourStep[] = [
  { target: "editor-area", titleKey: "tour.step_2_title", bodyKey: "tour.step_2_body", sides: ["bottom", "top", "right", "left"], icon: PenLine },
  { target: "toolbar", titleKey: "tour.step_3_title", bodyKey: "tour.step_3_body", sides: ["top", "bottom", "left", "right"], icon: Type },
  { target: "module-rail", titleKey: "tour.step_rail_title", bodyKey: "tour.step_rail_body", sides: ["left", "bottom", "top", "right"], icon: LayoutGrid },
  { target: "new-document-btn", titleKey: "tour.step_1_title", bodyKey: "tour.step_1_body", sides: ["right", "bottom", "top", "left"], icon: FilePlus },
  { target: "get-started-checklist", titleKey: "tour.step_checklist_title", bodyKey: "tour.step_checklist_body", sides: ["right", "top", "bottom", "left"], icon: CheckSquare },
];

function visibleTarget(id: string): HTMLElement | null {
  const el = document.querySelector<HTMLElement>(`[data-tour-id="${id}"]`);
  if (!el) return null;
  const rect = el.getBoundingClientRect();
  return rect.width > 0 && rect.height > 0 ? el : null;
}

function rectOf(el: HTMLElement): Rect {
  const r = el.getBoundingClientRect();
  return { top: r.top, left: r.left, right: r.right, bottom: r.bottom };
}

/** Raises the target above the dimming; the returned function puts everything back. */
function raise(el: HTMLElement): () => void {
  const before = { position: el.style.position, borderRadius: el.style.borderRadius };
  const computed = getComputedStyle(el);
  el.classList.add(SPOTLIGHT_CLASS);
  if (computed.position === "static") el.style.position = "relative";
  if (computed.borderRadius === "" || computed.borderRadius === "0px") el.style.borderRadius = "10px";
  return () => {
    el.classList.remove(SPOTLIGHT_CLASS);
    el.style.position = before.position;
    el.style.borderRadius = before.borderRadius;
  };
}

/** Starts a pending tour 200 ms after a document editor becomes ready. */
function useTourScheduling() {
  const editorReady = editorStore((s) => s.editorInstance !== null);
  useEffect(() => {
    if (!editorReady) return;
    const timer = setTimeout(() => {
      const s = tourStore.getState();
      if (s.pendingManualTour) s.openInteractiveTour({ inEditor: true });
      else if (!s.completed && !s.active && s.pendingStart) s.startTour();
    }, 200);
    return () => clearTimeout(timer);
  }, [editorReady]);
}

export function GuidedTour() {
  useTourScheduling();
  const t = useT();
  const width = useViewportWidth();
  const active = tourStore((s) => s.active);
  const step = tourStore((s) => s.step);
  const editorReady = editorStore((s) => s.editorInstance !== null);
  const [rect, setRect] = useState<Rect | null>(null);
  const wentBack = useRef(false);
  const reported = useRef({ started: false, suppressed: false, steps: new Set<number>() });
  const wide = width >= TOUR_MIN_WIDTH;
  const shown = active && editorReady && wide;

  // Each activation reports its start and its steps once.
  useEffect(() => {
    if (!active) reported.current = { started: false, suppressed: false, steps: new Set() };
  }, [active]);
  useEffect(() => {
    if (!active || wide || reported.current.suppressed) return;
    reported.current.suppressed = true;
    trackEvent("tour.suppressed", { reason: "viewport_below_1180", viewport_width: width, step });
  }, [active, wide, width, step]);

  useLayoutEffect(() => {
    if (!shown) return;
    const current = TOUR_STEPS[step];
    const el = current ? visibleTarget(current.target) : null;
    if (!current || !el) {
      setRect(null);
      const s = tourStore.getState();
      if (wentBack.current && s.step > 0) s.prevStep();
      else s.nextStep();
      return;
    }
    if (!reported.current.started) {
      reported.current.started = true;
      trackEvent("tour.started", { total_steps: TOTAL });
    }
    if (!reported.current.steps.has(step)) {
      reported.current.steps.add(step);
      trackEvent("tour.step_viewed", { step, total_steps: TOTAL });
    }
    const place = () => setRect(rectOf(el));
    place();
    const r = el.getBoundingClientRect();
    const covers = (r.width * r.height) / (window.innerWidth * window.innerHeight) > 0.55;
    const restore = covers ? () => {} : raise(el);
    window.addEventListener("resize", place);
    window.addEventListener("scroll", place, true);
    return () => {
      restore();
      window.removeEventListener("resize", place);
      window.removeEventListener("scroll", place, true);
    };
  }, [shown, step]);

  if (!shown || !rect) return null;
  const current = TOUR_STEPS[step]!;
  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const side = placeCard(rect, current.sides, viewport);
  const position = cardPosition(side, rect, viewport);
  const hole = {
    top: Math.max(0, rect.top - SPOTLIGHT_PAD),
    left: Math.max(0, rect.left - SPOTLIGHT_PAD),
    right: Math.min(viewport.width, rect.right + SPOTLIGHT_PAD),
    bottom: Math.min(viewport.height, rect.bottom + SPOTLIGHT_PAD),
  };
  const Icon = current.icon;
  const last = step >= TOUR_LAST_STEP;

  // On the body: the layout's own stacking contexts would otherwise keep the card under the editor.
  return createPortal(
    <div className="kt-root">
      <div className="kt-hole" style={{ top: hole.top, left: hole.left, width: hole.right - hole.left, height: hole.bottom - hole.top }} aria-hidden="true" />
      <section className="kt-card" data-side={side} style={{ top: position.top, left: position.left }} role="dialog" aria-modal="false" aria-labelledby="kt-title" data-testid="tour-card">
        <span className="kt-arrow" data-side={side} style={arrowStyle(side, rect, position)} aria-hidden="true" />
        <header className="kt-card__head">
          <span className="kt-card__icon" aria-hidden="true">
            <Icon size={16} />
          </span>
          <h2 id="kt-title">{t(current.titleKey)}</h2>
          <button
            type="button"
            className="kt-skip"
            onClick={() => {
              trackEvent("tour.skipped", { step, total_steps: TOTAL });
              tourStore.getState().skipTour();
            }}
          >
            {t("tour.skip")}
          </button>
        </header>
        <p className="kt-card__body">{t(current.bodyKey)}</p>
        <footer className="kt-card__foot">
          <span className="kt-progress" aria-hidden="true">
            {TOUR_STEPS.map((_, i) => (
              <span key={i} data-state={i < step ? "passed" : i === step ? "current" : "coming"} />
            ))}
          </span>
          <span className="kt-count" aria-hidden="true">
            {step + 1} / {TOTAL}
          </span>
          <span className="k-visually-hidden">{t("tour.step_of", { current: step + 1, total: TOTAL })}</span>
          <Button
            size="sm"
            variant="ghost"
            disabled={step === 0}
            onClick={() => {
              wentBack.current = true;
              tourStore.getState().prevStep();
            }}
          >
            {t("tour.prev")}
          </Button>
          <Button
            size="sm"
            onClick={() => {
              wentBack.current = false;
              if (last) {
                trackEvent("tour.completed", { total_steps: TOTAL });
                tourStore.getState().completeTour();
              } else tourStore.getState().nextStep();
            }}
          >
            {t(last ? "tour.done" : "tour.next")}
          </Button>
        </footer>
      </section>
    </div>,
    document.body,
  );
}

function arrowStyle(side: Side, target: Rect, card: { top: number; left: number }) {
  const cx = (target.left + target.right) / 2 - card.left;
  const cy = (target.top + target.bottom) / 2 - card.top;
  if (side === "top") return { left: cx, bottom: -ARROW };
  if (side === "bottom") return { left: cx, top: -ARROW };
  if (side === "left") return { top: cy, right: -ARROW };
  return { top: cy, left: -ARROW };
}
