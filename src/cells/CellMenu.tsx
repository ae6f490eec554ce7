import { useState, type RefObject } from "react";
import { createPortal } from "react-dom";
import type { Cell } from "../lib/types";
import type { CellSize } from "./cellSize";

/** A layer a cell can be moved to, as the scene's layers offer it. */
export type LayerDestination = { value: string | null; kind: string; label: string; detail?: string | null };

/** The commands a page offers for a cell; a missing member hides its entry. */
export type CellMenuActions = {
  onOpen?: (cell: Cell) => void;
  onEditAsset?: (cell: Cell) => void;
  onDownloadPdf?: (cell: Cell) => Promise<unknown>;
  onDownloadData?: (cell: Cell) => Promise<unknown>;
  onShare?: (cell: Cell) => void;
  onOpenHistory?: (cell: Cell) => void;
  onShareByLink?: (cell: Cell) => void;
  onResetShareLink?: (cell: Cell) => void;
  onUnshareLink?: (cell: Cell) => void;
  onTransferAsset?: (cell: Cell, sceneId: string, mode: "copy" | "move") => void;
  transferTargets?: { id: string; name: string }[];
  onResize?: (cell: Cell, size: CellSize) => void;
  onMoveToEdge?: (cell: Cell, toTop: boolean) => void;
  canMoveToTop?: boolean;
  canMoveToBottom?: boolean;
  onToggleInteractive?: (cell: Cell, on: boolean) => void;
  onToggleHideTitle?: (cell: Cell, hide: boolean) => void;
  onToggleShareHidden?: (cell: Cell, hide: boolean) => void;
  onMoveLayer?: (cell: Cell, value: string | null) => void;
  layerDestinations?: LayerDestination[];
  onRemove?: (cell: Cell) => void;
};

export type CellMenuProps = {
  asset: Cell;
  currentSize: CellSize;
  actions: CellMenuActions;
  variant?: "default" | "tile";
};

export type MenuLayerProps = {
  anchorRef: RefObject<HTMLElement | null>;
  variant?: "default" | "tile";
  className?: string;
  role?: string;
  ariaModal?: boolean;
  children?: React.ReactNode;
};

export function MenuLayer({ variant = "default", className, role, ariaModal, children }: MenuLayerProps) {
  return createPortal(
    <div className={`sw-widgets ctx-menu ctx-menu-layer${variant === "tile" ? " ctx-menu-on-tile" : ""}`} data-ctx-menu-layer="">
      <div className={className} role={role} aria-modal={ariaModal || undefined}>
        {children}
      </div>
    </div>,
    document.body,
  );
}

export function CellMenu({ asset, actions, variant = "default" }: CellMenuProps) {
  const [open, setOpen] = useState(false);
  return (
    <div className={`ctx-menu${variant === "tile" ? " ctx-menu-on-tile" : ""}`}>
      <button type="button" className="ctx-menu-trigger" aria-label="More" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        ⋯
      </button>
      {open && actions.onRemove ? (
        <div className="ctx-menu-pop" role="menu">
          <button type="button" className="ctx-menu-item danger" role="menuitem" onClick={() => actions.onRemove?.(asset)}>
            Remove from scene
          </button>
        </div>
      ) : null}
    </div>
  );
}
