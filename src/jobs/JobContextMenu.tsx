import { useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { jobsApi } from "../lib/api";
import { currentUserId } from "../lib/server";
import { useEscapeLayer } from "../ui/escapeLayers";
import { useDismiss } from "../ui/useDismiss";

export type JobContextMenuProps = {
  jobUrl?: string;
  jobId?: string;
  layerId?: string | null;
  authorId?: string | null;
  isDone?: boolean;
  isArchived?: boolean;
  onLayerMoved?: () => void;
  onChanged?: () => void;
  onShowActivity?: () => void;
};

type Action = "delete" | "archive" | "done";

const COPIED_MS = 900;

// Clicks inside the menu (which React bubbles through the portal) never reach the card below.
const stop = (event: { stopPropagation(): void }) => event.stopPropagation();

export function JobContextMenu({
  jobUrl,
  jobId,
  layerId,
  authorId,
  isDone = false,
  isArchived = false,
  onLayerMoved,
  onChanged,
  onShowActivity,
}: JobContextMenuProps) {
  const [position, setPosition] = useState<{ top: number; left: number } | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [running, setRunning] = useState<Action | null>(null);
  const [sharing, setSharing] = useState(false);
  const [copied, setCopied] = useState(false);
  const [moving, setMoving] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const busy = useRef({ action: false, sharing: false, moving: false });
  const open = position !== null;

  const close = () => {
    setPosition(null);
    setConfirming(false);
  };
  useEscapeLayer(open, close);

  useDismiss(open, [triggerRef, menuRef], close);

  const toggle = (event: ReactMouseEvent) => {
    event.stopPropagation();
    if (open) return close();
    const box = triggerRef.current!.getBoundingClientRect();
    setPosition({ top: box.bottom + 6, left: Math.min(box.right, window.innerWidth - 8) });
  };

  const copyShareLink = async () => {
    if (!jobId || busy.current.sharing) return;
    busy.current.sharing = true;
    setSharing(true);
    try {
      const { url } = await jobsApi.getShareLink(jobId);
      await navigator.clipboard.writeText(url);
      setCopied(true);
      setTimeout(() => {
        setCopied(false);
        close();
      }, COPIED_MS);
    } catch {
      close();
    } finally {
      busy.current.sharing = false;
      setSharing(false);
    }
  };

  const moveLayer = async () => {
    if (!jobId || busy.current.moving) return;
    busy.current.moving = true;
    setMoving(true);
    try {
      await jobsApi.setLayer(jobId, layerId ? null : "mine");
      close();
      onLayerMoved?.();
    } catch {
      close();
    } finally {
      busy.current.moving = false;
      setMoving(false);
    }
  };

  const act = async (action: Action, call: (id: string) => Promise<unknown>) => {
    if (!jobId || busy.current.action) return;
    busy.current.action = true;
    setRunning(action);
    try {
      await call(jobId);
      close();
      onChanged?.();
    } catch (error) {
      console.error(`[JobContextMenu] ${action} failed:`, error);
      close();
    } finally {
      busy.current.action = false;
      setRunning(null);
    }
  };

  const author = currentUserId();
  const mayMove = jobId !== undefined && (!authorId || authorId === author);
  const items: ReactNode[] = [];
  const item = (key: string, label: string, onClick: () => void, options: { disabled?: boolean; danger?: boolean } = {}) => (
    <button
      key={key}
      type="button"
      role="menuitem"
      className={`ctx-menu-item${options.danger ? " danger" : ""}`}
      disabled={options.disabled}
      onClick={onClick}
    >
      <span className="ctx-menu-label">{label}</span>
    </button>
  );
  if (onShowActivity) {
    items.push(
      item("activity", "Scene activity", () => {
        close();
        onShowActivity();
      }),
      <div key="activity-sep" className="ctx-menu-sep" role="separator" />,
    );
  }
  if (jobUrl) {
    items.push(
      <a key="window" role="menuitem" className="ctx-menu-item" href={jobUrl} target="_blank" rel="noopener noreferrer" onClick={close}>
        <span className="ctx-menu-label">Open in new window</span>
      </a>,
    );
  }
  if (jobId !== undefined) {
    items.push(item("share", sharing ? "Creating…" : copied ? "Copied!" : "Copy share link", () => void copyShareLink(), { disabled: sharing }));
    if (mayMove) items.push(item("layer", moving ? "Moving…" : layerId ? "Move to Team" : "Make private (only you)", () => void moveLayer(), { disabled: moving }));
    items.push(
      item("done", running === "done" ? "Saving…" : isDone ? "Reopen" : "Mark done", () => void act("done", (id) => jobsApi.patch(id, { is_done: !isDone })), {
        disabled: running === "done",
      }),
      item(
        "archive",
        running === "archive" ? "Saving…" : isArchived ? "Unarchive" : "Archive",
        () => void act("archive", (id) => jobsApi.patch(id, { is_archived: !isArchived })),
        { disabled: running === "archive" },
      ),
      item("delete", "Delete", () => setConfirming(true), { danger: true }),
    );
  }

  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className="job-menu-trigger"
        aria-label="More"
        title="More"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={toggle}
      >
        <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
          <circle cx="3.5" cy="8" r="1.3" fill="currentColor" />
          <circle cx="8" cy="8" r="1.3" fill="currentColor" />
          <circle cx="12.5" cy="8" r="1.3" fill="currentColor" />
        </svg>
      </button>
      {position
        ? createPortal(
            <div
              ref={menuRef}
              className="ctx-menu-pop job-menu"
              role={confirming ? "dialog" : "menu"}
              aria-label={confirming ? "Delete this job?" : "Job actions"}
              style={{ position: "fixed", top: position.top, left: position.left, transform: "translateX(-100%)", zIndex: 1000 }}
              onClick={stop}
              onMouseDown={stop}
              onKeyDown={stop}
            >
              {confirming ? (
                <DeleteConfirmation
                  deleting={running === "delete"}
                  onCancel={() => setConfirming(false)}
                  onDelete={() => void act("delete", (id) => jobsApi.delete(id))}
                />
              ) : (
                items
              )}
            </div>,
            document.body,
          )
        : null}
    </>
  );
}

function DeleteConfirmation({ deleting, onCancel, onDelete }: { deleting: boolean; onCancel: () => void; onDelete: () => void }) {
  return (
    <div className="job-menu-confirm">
      <div className="job-menu-confirm-title">Delete this job?</div>
      <p className="job-menu-confirm-text">This permanently deletes the job and its conversation.</p>
      <div className="job-menu-confirm-actions">
        <button type="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="danger" autoFocus disabled={deleting} onClick={onDelete}>
          {deleting ? "Deleting…" : "Delete"}
        </button>
      </div>
    </div>
  );
}
