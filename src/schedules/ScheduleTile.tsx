import { useRef, useState, type CSSProperties } from "react";
import { createPortal } from "react-dom";
import { Icon } from "../icons/Icon";
import { useDismiss } from "../ui/useDismiss";
import type { Cell } from "../lib/types";
import { scheduleCellView } from "./scheduleCell";
import { useCountdown } from "./useCountdown";

export type ScheduleTileProps = {
  asset: Cell;
  onEdit: () => void;
  onViewRuns: () => void;
  onTogglePause: () => void;
  onTrigger: () => void;
  onDelete: () => void;
  pulsing?: boolean;
};

export function ScheduleTile({ asset, onEdit, onViewRuns, onTogglePause, onTrigger, onDelete, pulsing = false }: ScheduleTileProps) {
  const view = scheduleCellView(asset);
  const countdown = useCountdown(view.nextRunAt);
  // The menu is drawn on the page's top layer, under its button, so no neighbour covers it.
  const [menuAt, setMenuAt] = useState<{ top: number; left: number } | null>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const menuOpen = menuAt !== null;

  useDismiss(menuOpen, [menuRef, buttonRef], () => setMenuAt(null), true);

  const toggleMenu = () => {
    if (menuOpen) return setMenuAt(null);
    const box = buttonRef.current!.getBoundingClientRect();
    setMenuAt({ top: box.bottom + 4, left: Math.min(box.right, window.innerWidth - 8) });
  };

  const choose = (handler: () => void) => () => {
    setMenuAt(null);
    handler();
  };

  const parts: { text: string; className?: string }[] = [{ text: view.summary }];
  if (countdown) parts.push({ text: countdown, className: "schedule-tile-countdown" });
  if (view.totalRuns > 0) {
    parts.push({ text: `${view.totalRuns} runs` });
    if (view.failCount > 0) parts.push({ text: `${view.failCount} failed` });
  }
  const classes = ["schedule-tile", view.paused && "paused", pulsing && "pulse"].filter(Boolean).join(" ");

  return (
    <div className={classes} style={{ "--tile-tint": view.tint } as CSSProperties}>
      <button type="button" className="schedule-tile-main" title="Edit schedule" onClick={onEdit}>
        <span
          className="schedule-tile-icon"
          style={{ background: `color-mix(in srgb, ${view.tint} ${view.paused ? 8 : 14}%, transparent)`, color: view.tint }}
        >
          <Icon name={view.icon} size={18} />
          <span className="schedule-tile-dot" style={{ background: view.dotColor }} aria-hidden="true" />
        </span>
        <span className="schedule-tile-text">
          <span className="schedule-tile-name">{asset.name}</span>
          <span className="schedule-tile-line">
            {parts.map((part, index) => (
              <span key={index}>
                {index > 0 ? " · " : ""}
                <span className={part.className}>{part.text}</span>
              </span>
            ))}
          </span>
          {view.lastError ? (
            <span className="schedule-tile-error" title={view.lastError}>
              ✕ {view.lastError.split("\n")[0]}
            </span>
          ) : null}
        </span>
      </button>
      <div className="schedule-tile-menu">
        <button
          ref={buttonRef}
          type="button"
          className="schedule-tile-more"
          aria-label="Schedule actions"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          onClick={toggleMenu}
        >
          ⋯
        </button>
        {menuAt
          ? createPortal(
          <div
            ref={menuRef}
            className="ctx-menu-pop schedule-tile-pop"
            role="menu"
            style={{ position: "fixed", top: menuAt.top, left: menuAt.left, transform: "translateX(-100%)" }}
            onClick={(event) => event.stopPropagation()}
          >
            <button type="button" role="menuitem" className="ctx-menu-item" onClick={choose(onViewRuns)}>
              View Runs
            </button>
            <button type="button" role="menuitem" className="ctx-menu-item" onClick={choose(onTrigger)}>
              Run Now
            </button>
            <button type="button" role="menuitem" className="ctx-menu-item" onClick={choose(onTogglePause)}>
              {view.paused ? "Resume" : "Pause"}
            </button>
            <div className="ctx-menu-sep" role="separator" />
            <button type="button" role="menuitem" className="ctx-menu-item danger" onClick={choose(onDelete)}>
              Delete
            </button>
          </div>,
          document.body,
        )
          : null}
      </div>
    </div>
  );
}

export { ScheduleTile as ScheduleCard };
