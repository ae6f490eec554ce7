import { useEscapeLayer } from "../ui/escapeLayers";
import type { Cell } from "../lib/types";

export type ShareCellSheetProps = {
  asset: Cell;
  sceneId: string;
  onClose: () => void;
  onOpenJob: (jobId: string) => void;
  onLinkOn: (url: string) => void;
  onCopyLink: (cell: Cell) => void;
  onResetLink: (cell: Cell) => void;
  onUnshareLink: (cell: Cell) => void;
};

// Stand-in until sharing a cell is built: the link actions only.
export function ShareCellSheet({ asset, onClose, onCopyLink, onResetLink, onUnshareLink }: ShareCellSheetProps) {
  useEscapeLayer(true, onClose);
  return (
    <section className="share-cell-sheet" role="dialog" aria-label={`Share ${asset.name}`}>
      <header>
        <h2>Share {asset.name}</h2>
        <button type="button" onClick={onClose}>
          Close
        </button>
      </header>
      <button type="button" onClick={() => onCopyLink(asset)}>
        Copy link
      </button>
      {asset.link_shared ? (
        <>
          <button type="button" onClick={() => onResetLink(asset)}>
            Reset link
          </button>
          <button type="button" onClick={() => onUnshareLink(asset)}>
            Stop sharing
          </button>
        </>
      ) : null}
    </section>
  );
}
