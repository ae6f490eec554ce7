// Stand-in until the preview pieces land: the selected cells as chips with their names.
import type { RenderAssetPreview } from "./contexts";
import type { MessagePart } from "./records";
import { normalizePreview } from "./preview";

export type AssetSelectionBlockProps = {
  part: Extract<MessagePart, { type: "asset_selection" }>;
  renderAssetPreview?: RenderAssetPreview;
};

export function AssetSelectionBlock({ part }: AssetSelectionBlockProps) {
  const previews = part.assets.map(normalizePreview).filter((preview) => preview !== undefined);
  if (previews.length === 0) return null;
  return (
    <div className="tovrel-chat-asset-selection">
      <div className="tovrel-chat-asset-selection-head">
        {part.title ?? "Selected assets"} <span>{previews.length}</span>
      </div>
      <ul>
        {previews.map((preview, index) => (
          <li key={preview.assetRef.id ?? preview.assetRef.externalId ?? `${preview.type}:${index}`}>
            {preview.assetRef.name} <span className="tovrel-chat-muted">{preview.assetRef.type}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}
