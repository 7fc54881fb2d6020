import { Slot } from "radix-ui";
import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from "react";
import "./kit.css";

export type ButtonVariant =
  | "default"
  | "brand"
  | "destructive"
  | "outline"
  | "secondary"
  | "ghost"
  | "link"
  | "success"
  | "warning"
  | "info"
  | "soft_primary"
  | "soft_success"
  | "soft_warning"
  | "soft_destructive"
  | "soft_info"
  | "soft"
  | "unstyled";
export type ButtonSize = "default" | "bare" | "xs" | "xxs" | "sm" | "lg" | "icon" | "iconSm" | "iconXs";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Render the child element (a link, say) with the button's look instead of a <button>. */
  asChild?: boolean;
  leadingIcon?: ReactNode;
  trailingIcon?: ReactNode;
}

/** Whether a button is drawn as a pill: styled, padded, and without its own height or radius. */
export function isPill(variant: ButtonVariant, size: ButtonSize, style?: React.CSSProperties): boolean {
  if (variant === "unstyled" || size === "bare") return false;
  return style?.height === undefined && style?.borderRadius === undefined;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "default", size = "default", asChild = false, leadingIcon, trailingIcon, className, children, type, style, ...rest },
  ref,
) {
  const Component = asChild ? Slot.Root : "button";
  const classes = ["k-btn", className].filter(Boolean).join(" ");
  return (
    <Component
      ref={ref}
      className={classes}
      data-variant={variant}
      data-size={size}
      data-pill={isPill(variant, size, style) ? "" : undefined}
      style={style}
      type={asChild ? undefined : (type ?? "button")}
      {...rest}
    >
      {asChild ? (
        children
      ) : (
        <>
          {leadingIcon ? <span className="k-btn__icon" aria-hidden="true">{leadingIcon}</span> : null}
          {children}
          {trailingIcon ? <span className="k-btn__icon" aria-hidden="true">{trailingIcon}</span> : null}
        </>
      )}
    </Component>
  );
});
