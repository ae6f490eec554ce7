// A tool's preview on the standalone chat page, drawn as the cell it would become, with a button
// that pins it to the scene.
import { useRef, useState } from "react";
import { CellSheet } from "../cells/CellSheet";
import { CellTile } from "../cells/CellTile";
import { experienceFor } from "../cells/experiences";
import { isFramedCell } from "../cells/cellFrame";
import { sizeForSpan } from "../cells/cellSize";
import { Icon } from "../icons/Icon";
import { cellsApi } from "../lib/api/cells";
import type { Cell } from "../lib/types";
import { previewAsCell, previewFields } from "./pinning";
import type { Preview } from "../conversationModel/preview";
import type { ToolCall } from "../conversationModel/records";

const spanOf = (value: unknown, fallback: number) => (typeof value === "number" && Number.isFinite(value) ? value : fallback);
const tileSize = (cell: Cell) => sizeForSpan(spanOf(cell.view_config?.widget_size, 4), spanOf(cell.view_config?.widget_rows, 1));

type PinState = "idle" | "pinning" | "pinned" | "error";

const LOOK: Record<PinState, { icon: string; text: string; title: string; enabled: boolean; className?: string }> = {
  idle: { icon: "pin", text: "Pin", title: "Pin to scene", enabled: true },
  pinning: { icon: "pin", text: "Pinning", title: "Pin to scene", enabled: false },
  pinned: { icon: "checkmark.circle", text: "Pinned", title: "Pinned to scene", enabled: false, className: "tovrel-chat-asset-preview-action-success" },
  error: { icon: "exclamationmark.triangle", text: "Retry", title: "Pin to scene", enabled: true, className: "tovrel-chat-asset-preview-action-error" },
};

export function PinnablePreview({ scene, preview, call }: { scene: string; preview: Preview; call: ToolCall }) {
  const cell = previewAsCell(preview, call);
  const [state, setState] = useState<PinState>("idle");
  const [open, setOpen] = useState<Cell | null>(null);
  // A second press in the same moment, before the disabled button is drawn, must not pin twice.
  const busy = useRef(false);
  const pinnable = preview.pinnable !== false;

  const pin = async () => {
    if (busy.current || state === "pinning" || state === "pinned") return;
    busy.current = true;
    setState("pinning");
    try {
      await cellsApi.create(scene, {
        name: cell.name,
        type: cell.type,
        externalId: cell.external_id ?? `tool:${call.id}`,
        accountId: preview.assetRef.accountId,
        metadata: previewFields(preview, call),
        view_config: cell.view_config,
      });
      setState("pinned");
    } catch (error) {
      console.error("[V2ChatPanel] Failed to pin tool preview asset", error);
      busy.current = false;
      setState("error");
    }
  };

  const look = LOOK[state];
  return (
    <div className="tovrel-chat-asset-preview-shell">
      <CellTile asset={cell} size={tileSize(cell)} readOnly onClick={() => setOpen(cell)} />
      {pinnable && (
        <button
          type="button"
          className={look.className ? `tovrel-chat-asset-preview-action ${look.className}` : "tovrel-chat-asset-preview-action"}
          title={look.title}
          disabled={!look.enabled}
          onClick={() => void pin()}
        >
          <Icon name={look.icon} size={14} />
          <span>{look.text}</span>
        </button>
      )}
      <CellSheet asset={open} onClose={() => setOpen(null)} readOnly />
    </div>
  );
}

/** A cell that is drawn in a frame: a web view, a table, a web preview, or a cell with its own editor page. */
export const needsFrame = (cell: Cell) => isFramedCell(cell) || experienceFor(cell) !== null;

export function renderCellFace(preview: Preview, id: string, options: { frames?: boolean; version?: string | number }) {
  const cell = previewAsCell(preview, { id });
  if (!options.frames && needsFrame(cell)) return null;
  return <CellTile key={options.version} asset={cell} size="large" readOnly />;
}
