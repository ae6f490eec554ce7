import { type RefObject } from "react";
import { MenuLayer, usePopoverDismiss } from "./CellMenu";

export type ConfirmPopoverProps = {
  anchorRef: RefObject<HTMLElement | null>;
  variant?: "default" | "tile";
  title: string;
  body?: string;
  verb: string;
  destructive?: boolean;
  onCancel: () => void;
  onConfirm: () => void;
};

/** A question beside the control that asked it; any way of dismissing it answers Cancel. */
export function ConfirmPopover({ anchorRef, variant = "default", title, body, verb, destructive, onCancel, onConfirm }: ConfirmPopoverProps) {
  usePopoverDismiss(true, anchorRef.current, onCancel);
  return (
    <MenuLayer anchorRef={anchorRef} variant={variant} className="ctx-menu-pop ctx-menu-confirm" role="dialog" ariaModal ariaLabel={title}>
      <div className="ctx-confirm-title">{title}</div>
      {body ? <div className="ctx-confirm-body">{body}</div> : null}
      <div className="ctx-confirm-actions">
        <button type="button" className="ctx-confirm-btn" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className={`ctx-confirm-btn ${destructive ? "danger" : "primary"}`} data-autofocus="" onClick={onConfirm}>
          {verb}
        </button>
      </div>
    </MenuLayer>
  );
}
