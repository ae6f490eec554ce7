import { useEffect, useRef, type RefObject } from "react";
import { useEscapeLayer } from "../ui/escapeLayers";

// Stand-in for the cell menu's confirmation popover until the menu's popup machinery is built: the
// same props and classes, placed under its anchor, answering "no" to Cancel, Escape, a press
// outside, a scroll or a window resize.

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

export function ConfirmPopover({ anchorRef, title, body, verb, destructive, onCancel, onConfirm }: ConfirmPopoverProps) {
  const dialog = useRef<HTMLDivElement>(null);
  const confirm = useRef<HTMLButtonElement>(null);
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  useEscapeLayer(true, onCancel);

  useEffect(() => {
    confirm.current?.focus();
    const outside = (event: PointerEvent) => {
      const target = event.target as Node | null;
      if (target && !dialog.current?.contains(target) && !anchorRef.current?.contains(target)) cancel.current();
    };
    const dismiss = () => cancel.current();
    document.addEventListener("pointerdown", outside, true);
    window.addEventListener("scroll", dismiss, true);
    window.addEventListener("resize", dismiss);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      window.removeEventListener("scroll", dismiss, true);
      window.removeEventListener("resize", dismiss);
    };
  }, [anchorRef]);

  const anchor = anchorRef.current?.getBoundingClientRect();
  return (
    <div
      ref={dialog}
      className="ctx-menu-pop ctx-menu-confirm"
      role="dialog"
      aria-modal="true"
      aria-label={title}
      style={anchor ? { position: "fixed", top: anchor.bottom + 6, left: anchor.left } : undefined}
    >
      <div className="ctx-confirm-title">{title}</div>
      {body ? <div className="ctx-confirm-body">{body}</div> : null}
      <div className="ctx-confirm-actions">
        <button type="button" className="ctx-confirm-btn" onClick={onCancel}>
          Cancel
        </button>
        <button ref={confirm} type="button" className={`ctx-confirm-btn ${destructive ? "danger" : "primary"}`} onClick={onConfirm}>
          {verb}
        </button>
      </div>
    </div>
  );
}
