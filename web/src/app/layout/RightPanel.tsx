import { Suspense, useEffect, useRef, useState, type ComponentType, type PointerEvent as ReactPointerEvent, type ReactNode } from "react";
import { X } from "lucide-react";
import { UnderConstruction } from "../../core/flags/UnderConstruction.tsx";
import { useT } from "../../core/i18n/useT.ts";
import { uiStore } from "../../core/ui/uiStore.ts";
import { Button } from "../../ui/Button.tsx";
import { EmptyState, NotBuiltYet } from "../../ui/EmptyState.tsx";
import { ErrorBoundary } from "../ErrorBoundary.tsx";
import { lazyWithRetry } from "../lazyWithRetry.ts";
import { Loader } from "../../ui/Loader.tsx";
import type { ModuleDefinition } from "../../core/features/defineModule.ts";
import { handleKeyWidth, overlayPanelBounds } from "./responsive.ts";

/** The frame every tool panel sits in: a header with title and actions, then the body. */
export function ModulePanelFrame({
  title,
  adornment,
  rightText,
  actions,
  progress,
  hero,
  children,
}: {
  title: string;
  adornment?: ReactNode;
  rightText?: ReactNode;
  actions?: ReactNode;
  progress?: ReactNode;
  hero?: ReactNode;
  children: ReactNode;
}) {
  return (
    <section className="kl-module" aria-label={title}>
      <header className="kl-module__header">
        <h2 className="kl-module__title">
          {title}
          {adornment}
        </h2>
        {rightText ? <span className="kl-module__right-text">{rightText}</span> : null}
        <div className="kl-module__actions">
          <div id="right-panel-header-slot" />
          {actions}
        </div>
        {progress ? <div className="kl-module__progress">{progress}</div> : null}
      </header>
      {hero}
      <div className="kl-module__body">{children}</div>
    </section>
  );
}

// One lazy component per module, made when its panel first shows.
const panels = new WeakMap<ModuleDefinition, ComponentType>();

function panelOf(module: ModuleDefinition): ComponentType | null {
  if (!module.panel) return null;
  let panel = panels.get(module);
  if (!panel) {
    panel = lazyWithRetry(module.panel, (c) => c);
    panels.set(module, panel);
  }
  return panel;
}

/** The module shown in the right panel; a module without a panel says it is not built yet. */
export function RightPanelHost({ module, placeholder }: { module: ModuleDefinition; placeholder: boolean }) {
  const t = useT();
  const title = t(module.titleKey);
  const Icon = module.icon;
  const [attempt, setAttempt] = useState(0);
  const Panel = panelOf(module);
  return (
    <ModulePanelFrame
      title={title}
      actions={
        <Button
          variant="ghost"
          size="iconXs"
          aria-label={t("layout.close_panel")}
          onClick={() => uiStore.getState().setRightPanel(null)}
        >
          <X size={16} aria-hidden="true" />
        </Button>
      }
    >
      <ErrorBoundary
        scope="module-panel"
        resetKeys={[module.id, attempt]}
        fallback={
          <EmptyState
            size="sm"
            title={t("common.action_failed")}
            action={<Button variant="outline" size="sm" onClick={() => setAttempt((n) => n + 1)}>{t("common.retry")}</Button>}
          />
        }
      >
        {placeholder ? (
          <UnderConstruction />
        ) : Panel ? (
          <Suspense fallback={<Loader size="sm" />}>
            <Panel />
          </Suspense>
        ) : (
          <NotBuiltYet icon={<Icon size={28} />} title={title} />
        )}
      </ErrorBoundary>
    </ModulePanelFrame>
  );
}

/**
 * The overlay panel's resize handle on its inner edge: follows the pointer while
 * dragging (towards the page widens) and the arrow, Home and End keys; the width is
 * stored once, when a drag ends or a key changes it.
 */
export function OverlayResizeHandle({
  width,
  onPreview,
  viewportWidth,
  side,
}: {
  width: number;
  onPreview: (px: number | null) => void;
  viewportWidth: number;
  side: "right" | "left";
}) {
  const t = useT();
  const drag = useRef<{ startX: number; startWidth: number; last: number } | null>(null);
  const bounds = overlayPanelBounds(viewportWidth);
  const clamp = (px: number) => Math.round(Math.min(bounds.max, Math.max(bounds.min, px)));

  useEffect(() => () => onPreview(null), [onPreview]);

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { startX: event.clientX, startWidth: width, last: width };
    event.preventDefault();
  };
  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!drag.current) return;
    const delta = event.clientX - drag.current.startX;
    drag.current.last = clamp(drag.current.startWidth + (side === "right" ? -delta : delta));
    onPreview(drag.current.last);
  };
  const onPointerEnd = () => {
    if (!drag.current) return;
    const { last, startWidth } = drag.current;
    drag.current = null;
    if (last !== startWidth) uiStore.getState().setRightPanelWidth(last);
    onPreview(null);
  };
  return (
    <div
      className="kl-overlay-handle"
      role="separator"
      aria-orientation="vertical"
      aria-label={t("layout.resize_panel")}
      aria-valuemin={bounds.min}
      aria-valuemax={bounds.max}
      aria-valuenow={width}
      tabIndex={0}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerEnd}
      onPointerCancel={onPointerEnd}
      onKeyDown={(event) => {
        const key = side === "right" ? event.key : event.key === "ArrowLeft" ? "ArrowRight" : event.key === "ArrowRight" ? "ArrowLeft" : event.key;
        const next = handleKeyWidth(key, event.shiftKey, width, bounds);
        if (next === null) return;
        event.preventDefault();
        if (next !== width) uiStore.getState().setRightPanelWidth(next);
      }}
    />
  );
}
