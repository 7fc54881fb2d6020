// Thin wrappers over the accessible primitives: tooltips, menus, popovers and the
// confirmation dialog. Dialog-like overlays count as blocking overlays while shown.
import { AlertDialog, DropdownMenu, Popover as PopoverPrimitive, Tooltip as TooltipPrimitive } from "radix-ui";
import type { ComponentProps, ReactNode } from "react";
import { AlertTriangle } from "lucide-react";
import { useBlockingOverlay } from "./blockingOverlays.ts";
import { Button } from "./Button.tsx";
import "./kit.css";

export function TooltipProvider({ children }: { children: ReactNode }) {
  return <TooltipPrimitive.Provider delayDuration={300}>{children}</TooltipPrimitive.Provider>;
}

/** A hint on hover and keyboard focus; `shortcut` (as the platform writes it: "Ctrl+K", "⌘K") follows the label. */
export function Tooltip({
  label,
  shortcut,
  side = "bottom",
  children,
}: {
  label: string;
  shortcut?: string;
  side?: "top" | "right" | "bottom" | "left";
  children: ReactNode;
}) {
  return (
    <TooltipPrimitive.Root>
      <TooltipPrimitive.Trigger asChild>{children}</TooltipPrimitive.Trigger>
      <TooltipPrimitive.Portal>
        <TooltipPrimitive.Content className="k-tooltip" side={side} sideOffset={6}>
          {label}
          {shortcut ? <span className="k-tooltip__keys">{shortcut}</span> : null}
        </TooltipPrimitive.Content>
      </TooltipPrimitive.Portal>
    </TooltipPrimitive.Root>
  );
}

/**
 * A menu is not modal: a modal one hides the whole page from assistive technology
 * (aria-hidden on the app root) while its buttons stay focusable, and locks scrolling.
 * Focus still moves into the menu, and Escape or a click outside closes it.
 */
export function Menu(props: ComponentProps<typeof DropdownMenu.Root>) {
  return <DropdownMenu.Root modal={false} {...props} />;
}
export const MenuTrigger = DropdownMenu.Trigger;

export function MenuContent({
  children,
  align = "start",
  side = "bottom",
  onCloseAutoFocus,
}: {
  children: ReactNode;
  align?: "start" | "end" | "center";
  side?: "top" | "right" | "bottom" | "left";
  /** Called as the menu closes; `event.preventDefault()` keeps focus from returning to the trigger. */
  onCloseAutoFocus?: (event: Event) => void;
}) {
  return (
    <DropdownMenu.Portal>
      <DropdownMenu.Content
        className="k-menu"
        align={align}
        side={side}
        sideOffset={6}
        collisionPadding={8}
        onCloseAutoFocus={onCloseAutoFocus}
      >
        {children}
      </DropdownMenu.Content>
    </DropdownMenu.Portal>
  );
}

export function MenuItem({
  children,
  onSelect,
  disabled,
  unavailable,
  hint,
  icon,
}: {
  children: ReactNode;
  onSelect?: () => void;
  disabled?: boolean;
  /** Why the item cannot act yet: it stays reachable, does nothing, and says so in a tooltip. */
  unavailable?: string;
  hint?: ReactNode;
  icon?: ReactNode;
}) {
  const item = (
    <DropdownMenu.Item
      className="k-menu__item"
      disabled={disabled}
      aria-disabled={unavailable ? true : undefined}
      data-unavailable={unavailable ? "" : undefined}
      onSelect={unavailable ? (event) => event.preventDefault() : onSelect}
    >
      {icon ? <span className="k-menu__icon" aria-hidden="true">{icon}</span> : null}
      <span className="k-menu__label">{children}</span>
      {hint ? <span className="k-menu__hint">{hint}</span> : null}
    </DropdownMenu.Item>
  );
  return unavailable ? (
    <Tooltip label={unavailable} side="right">
      {item}
    </Tooltip>
  ) : (
    item
  );
}

export function MenuLabel({ children }: { children: ReactNode }) {
  return <DropdownMenu.Label className="k-menu__section">{children}</DropdownMenu.Label>;
}

export function MenuSeparator() {
  return <DropdownMenu.Separator className="k-menu__separator" />;
}

export const Popover = PopoverPrimitive.Root;
export const PopoverTrigger = PopoverPrimitive.Trigger;
export const PopoverAnchor = PopoverPrimitive.Anchor;

export function PopoverContent({
  children,
  side = "bottom",
  align = "start",
  label,
  focusSelf,
  keepFocus,
  onPointerEnter,
  onPointerLeave,
}: {
  children: ReactNode;
  side?: "top" | "right" | "bottom" | "left";
  align?: "start" | "end" | "center";
  label?: string;
  /** Opening focuses the popover itself rather than its first control (one with a hint would pop it). */
  focusSelf?: boolean;
  /** Opening leaves focus where it is (a popover that opens by itself must not take the caret). */
  keepFocus?: boolean;
  onPointerEnter?: () => void;
  onPointerLeave?: () => void;
}) {
  return (
    <PopoverPrimitive.Portal>
      <PopoverPrimitive.Content
        className="k-popover"
        side={side}
        align={align}
        sideOffset={8}
        collisionPadding={8}
        aria-label={label}
        onOpenAutoFocus={
          keepFocus
            ? (event) => event.preventDefault()
            : focusSelf
            ? (event) => {
                event.preventDefault();
                (event.currentTarget as HTMLElement | null)?.focus();
              }
            : undefined
        }
        onPointerEnter={onPointerEnter}
        onPointerLeave={onPointerLeave}
      >
        {children}
      </PopoverPrimitive.Content>
    </PopoverPrimitive.Portal>
  );
}

function BlockingWhileOpen({ open }: { open: boolean }) {
  useBlockingOverlay(open);
  return null;
}

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description?: string;
  icon?: ReactNode;
  tone?: "default" | "destructive";
  cancelLabel: string;
  confirmLabel: string;
  confirmDisabled?: boolean;
  onConfirm: () => void;
  children?: ReactNode;
}

/** Asks before an action: cancel or confirm. The destructive tone colours icon and button. */
export function ConfirmDialog({
  open,
  onOpenChange,
  title,
  description,
  icon,
  tone = "default",
  cancelLabel,
  confirmLabel,
  confirmDisabled,
  onConfirm,
  children,
}: ConfirmDialogProps) {
  return (
    <AlertDialog.Root open={open} onOpenChange={onOpenChange}>
      <BlockingWhileOpen open={open} />
      <AlertDialog.Portal>
        <AlertDialog.Overlay className="k-dialog-backdrop" />
        <AlertDialog.Content className="k-dialog" data-tone={tone}>
          <div className="k-dialog__icon" data-tone={tone} aria-hidden="true">
            {icon ?? <AlertTriangle size={20} />}
          </div>
          <AlertDialog.Title className="k-dialog__title">{title}</AlertDialog.Title>
          {description ? <AlertDialog.Description className="k-dialog__description">{description}</AlertDialog.Description> : null}
          {children}
          <div className="k-dialog__actions">
            <AlertDialog.Cancel asChild>
              <Button variant="ghost">{cancelLabel}</Button>
            </AlertDialog.Cancel>
            <AlertDialog.Action asChild>
              <Button
                variant={tone === "destructive" ? "soft_destructive" : "brand"}
                disabled={confirmDisabled}
                onClick={onConfirm}
              >
                {confirmLabel}
              </Button>
            </AlertDialog.Action>
          </div>
        </AlertDialog.Content>
      </AlertDialog.Portal>
    </AlertDialog.Root>
  );
}
