// A control that cannot act yet, kept in view and focusable with the reason on hover
// and keyboard focus: marked aria-disabled rather than disabled, since a disabled
// control takes neither the pointer nor the focus its tooltip needs.
import { cloneElement, type MouseEvent, type ReactElement } from "react";
import { Tooltip } from "./overlays.tsx";
import "./kit.css";

const ignore = (event: MouseEvent) => event.preventDefault();

/** `children`: one element that forwards its ref (a kit Button, say). */
export function Unavailable({
  reason,
  side,
  children,
}: {
  reason: string;
  side?: "top" | "right" | "bottom" | "left";
  children: ReactElement<Record<string, unknown>>;
}) {
  return (
    <Tooltip label={reason} side={side}>
      {cloneElement(children, { "aria-disabled": true, "data-unavailable": "", onClick: ignore, title: undefined })}
    </Tooltip>
  );
}
