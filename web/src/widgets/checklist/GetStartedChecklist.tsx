// The "Get started" checklist in the sidebar footer (a row) and the navigation rail (an
// icon): first things to try, in the persona's order. New accounts get it opened once
// by itself, when the writer is not busy; after that only by hand.
import { useQuery } from "@tanstack/react-query";
import { Check, ListChecks, X } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { useShallow } from "zustand/react/shallow";
import { queryKeys } from "../../core/api/queryKeys.ts";
import { trackEvent } from "../../core/analytics/analytics.ts";
import { useModuleFlags, useRuntimeConfig, useRuntimeConfigLoaded, useToolFlags } from "../../core/flags/hooks.ts";
import { runtimeSwitch } from "../../core/flags/runtimeConfig.ts";
import { useT } from "../../core/i18n/useT.ts";
import { checklistQueryKey, fetchChecklistProgress } from "../../core/onboarding/checklistReport.ts";
import { authStore } from "../../core/session/authStore.ts";
import { isAnyDialogShown } from "../../core/ui/dialogs.ts";
import { tourStore } from "../../core/ui/tourStore.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { fetchOnboardingRecord, hasPendingHandoff } from "../../onboarding/index.ts";
import { isBlockingOverlayOpen } from "../../ui/blockingOverlays.ts";
import { Popover, PopoverAnchor, PopoverContent } from "../../ui/overlays.tsx";
import {
  attemptBlock,
  autoOpenAllowed,
  checklistSteps,
  readAutoOpenMark,
  startAutoOpener,
  writeAutoOpenMark,
  type ChecklistStep,
  type StepId,
} from "./checklistRules.ts";
import { runStep } from "./checklistActions.ts";
import "./checklist.css";

const FLAG_KEYS = ["translate", "cowriter", "paraphrase", "research", "plagiarism", "aidetect", "citations", "authorship"];

/** Last key press anywhere on the page: typing postpones the automatic opening. */
let lastKeyAt = -Infinity;
if (typeof window !== "undefined") window.addEventListener("keydown", () => (lastKeyAt = Date.now()), true);

function useChecklist() {
  const userId = authStore((s) => s.user?.id ?? null);
  const progress = useQuery({ queryKey: checklistQueryKey, queryFn: fetchChecklistProgress, staleTime: 60_000, enabled: userId !== null });
  const record = useQuery({ queryKey: queryKeys.onboarding.progress, queryFn: ({ signal }) => fetchOnboardingRecord(signal), staleTime: Infinity, retry: false, enabled: userId !== null });
  const tools = useToolFlags(FLAG_KEYS).flags;
  const pages = useModuleFlags();
  const runtime = useRuntimeConfig();
  const steps = checklistSteps(
    {
      isOff: (flag) => tools[flag] === "off" || (pages as Record<string, string | undefined>)[flag] === "off",
      referralEnabled: runtimeSwitch(runtime, "referralEnabled") !== false,
    },
    record.data?.persona ?? null,
  );
  const done = (id: StepId) => progress.data?.steps[id] === true;
  const doneCount = steps.filter((s) => done(s.id)).length;
  return { userId, loaded: progress.data !== undefined, steps, done, doneCount, total: steps.length };
}

export function GetStartedChecklist({ compact = false }: { compact?: boolean }) {
  const t = useT();
  const navigate = useNavigate();
  const { userId, loaded, steps, done, doneCount, total } = useChecklist();
  const user = authStore(useShallow((s) => ({ onboardingCompleted: s.user?.onboardingCompleted ?? false, createdAt: s.user?.createdAt ?? null })));
  const runtime = useRuntimeConfig();
  const runtimeLoaded = useRuntimeConfigLoaded();
  const [open, setOpen] = useState(false);
  const [auto, setAuto] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const complete = total > 0 && doneCount === total;

  const mayAutoOpen =
    userId !== null &&
    autoOpenAllowed({
      runtimeLoaded,
      autoOpenSwitch: runtimeSwitch(runtime, "checklistAutoOpenEnabled") !== false,
      userId,
      onboardingCompleted: user.onboardingCompleted,
      createdAt: user.createdAt,
      progressLoaded: loaded,
      complete,
      mark: readAutoOpenMark(userId),
      windowWidth: window.innerWidth,
      now: Date.now(),
    });

  useEffect(() => {
    if (!mayAutoOpen || !userId) return;
    return startAutoOpener({
      setTimeout: (run, ms) => window.setTimeout(run, ms),
      clearTimeout: (h) => window.clearTimeout(h as number),
      marked: () => readAutoOpenMark(userId) !== null,
      block: () => {
        const rect = trigger.current?.getBoundingClientRect();
        const tour = tourStore.getState();
        return attemptBlock({
          triggerVisible: !!rect && rect.width > 0 && rect.height > 0 && rect.bottom > 0 && rect.top < window.innerHeight,
          tourActiveOrPending: runtimeSwitch(runtime, "tourEnabled") !== false && (tour.active || tour.pendingStart || tour.pendingManualTour),
          pdfPreview: uiStore.getState().activeSurface?.kind === "pdf",
          handoffAutorun: hasPendingHandoff(),
          overlayOpen: isAnyDialogShown() || isBlockingOverlayOpen() || document.querySelector("[role=dialog], [role=alertdialog]") !== null,
          msSinceLastKey: Date.now() - lastKeyAt,
        });
      },
      open: () => {
        writeAutoOpenMark(userId, "auto_opened");
        setAuto(true);
        setOpen(true);
        trackEvent("onboarding.checklist_auto_opened", { completed: doneCount, total, compact });
      },
    });
    // The attempts start once per page when the checklist may open by itself.
  }, [mayAutoOpen, userId]);

  if (!loaded || total === 0 || complete || !userId) return null;

  const close = (via: "escape" | "close_button" | "outside") => {
    writeAutoOpenMark(userId, "closed");
    if (auto) trackEvent("onboarding.checklist_auto_open_dismissed", { via });
    setAuto(false);
    setOpen(false);
  };

  const choose = (step: ChecklistStep) => {
    writeAutoOpenMark(userId, "closed");
    if (auto) trackEvent("onboarding.checklist_auto_open_step_clicked", { step: step.id });
    setAuto(false);
    setOpen(false);
    void runStep(step.id, navigate);
  };

  const countText = `${doneCount} / ${total}`;
  const label = t("getstarted.title");
  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        if (next) {
          writeAutoOpenMark(userId, "manual");
          setAuto(false);
          setOpen(true);
        }
      }}
    >
      <PopoverAnchor asChild>
        <button
          ref={trigger}
          type="button"
          className={compact ? "kc-trigger kc-trigger--compact" : "kc-trigger"}
          data-tour-id="get-started-checklist"
          aria-expanded={open}
          title={compact ? `${label} — ${doneCount}/${total}` : undefined}
          aria-label={compact ? `${label} — ${doneCount}/${total}` : undefined}
          onClick={() => {
            if (open) return close("close_button");
            writeAutoOpenMark(userId, "manual");
            setAuto(false);
            setOpen(true);
          }}
        >
          <ListChecks size={compact ? 18 : 16} aria-hidden="true" />
          {compact ? null : (
            <>
              <span className="kc-trigger__label">{label}</span>
              <span className="kc-trigger__count">{countText}</span>
            </>
          )}
        </button>
      </PopoverAnchor>
      <PopoverContent side={compact ? "right" : "top"} label={label} keepFocus={auto}>
        <ChecklistBody
          attention={auto}
          steps={steps}
          done={done}
          doneCount={doneCount}
          total={total}
          onChoose={choose}
          onClose={() => close("close_button")}
          onEscape={() => close("escape")}
          onOutside={() => close("outside")}
        />
      </PopoverContent>
    </Popover>
  );
}

function ChecklistBody(props: {
  attention: boolean;
  steps: ChecklistStep[];
  done: (id: StepId) => boolean;
  doneCount: number;
  total: number;
  onChoose(step: ChecklistStep): void;
  onClose(): void;
  onEscape(): void;
  onOutside(): void;
}) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  const { onEscape, onOutside } = props;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onEscape();
    };
    const onDown = (e: PointerEvent) => {
      const target = e.target as Node | null;
      if (target && box.current && !box.current.contains(target) && !(target as Element).closest?.("[data-tour-id=get-started-checklist]")) onOutside();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("pointerdown", onDown, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("pointerdown", onDown, true);
    };
  }, [onEscape, onOutside]);
  const percent = props.total === 0 ? 0 : Math.round((props.doneCount / props.total) * 100);
  return (
    <div ref={box} className="kc-pop" data-attention={props.attention || undefined} data-testid="checklist">
      <header className="kc-pop__head">
        <h2>{t("getstarted.title")}</h2>
        <span className="kc-pop__count">
          {props.doneCount} / {props.total}
        </span>
        <button type="button" className="kc-pop__close" aria-label={t("getstarted.close")} onClick={props.onClose}>
          <X size={14} aria-hidden="true" />
        </button>
      </header>
      <div className="kc-bar" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
        <span style={{ width: `${percent}%` }} />
      </div>
      <ul className="kc-steps">
        {props.steps.map((step) => {
          const isDone = props.done(step.id);
          return (
            <li key={step.id}>
              <button type="button" className="kc-step" data-done={isDone || undefined} disabled={isDone} onClick={() => props.onChoose(step)}>
                <span className="kc-step__mark" aria-hidden="true">
                  {isDone ? <Check size={12} /> : null}
                </span>
                <span className="kc-step__text">
                  <span className="kc-step__title">{t(step.titleKey)}</span>
                  {isDone ? null : <span className="kc-step__hint">{t(step.hintKey)}</span>}
                </span>
                {isDone ? null : <span className="kc-step__button">{t(step.buttonKey)}</span>}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

export function GetStartedChecklistRail() {
  return <GetStartedChecklist compact />;
}
