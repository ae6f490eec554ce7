// The cells a person picked for a message: each in the host's view with its data a tab away, or,
// where the host draws no cells, as a chip with its icon, name and type.
import { hasIcon } from "../icons/iconFor";
import { Icon } from "../icons/Icon";
import { AssetPreviewTabs } from "./AssetPreviewTabs";
import type { RenderAssetPreview } from "../conversationModel/contexts";
import type { MessagePart } from "../conversationModel/records";
import { normalizePreview, type Preview } from "../conversationModel/preview";
import { toolInitials } from "../conversationModel/toolTexts";

export type AssetSelectionBlockProps = {
  part: Extract<MessagePart, { type: "asset_selection" }>;
  renderAssetPreview?: RenderAssetPreview;
};

const keyOf = (preview: Preview, index: number): string => preview.assetRef.id ?? preview.assetRef.externalId ?? `${preview.type}:${index}`;

export function AssetSelectionBlock({ part, renderAssetPreview }: AssetSelectionBlockProps) {
  const previews = part.assets.map(normalizePreview).filter((preview) => preview !== undefined);
  if (previews.length === 0) return null;
  return (
    <div className="tovrel-chat-asset-selection">
      <div className="tovrel-chat-asset-selection-head">
        {part.title ?? "Selected assets"} <span>{previews.length}</span>
      </div>
      <ul>
        {previews.map((preview, index) => (
          <li key={keyOf(preview, index)}>
            {renderAssetPreview ? (
              <AssetPreviewTabs
                preview={preview}
                renderAssetPreview={renderAssetPreview}
                source="input"
                dataLabel="Input data"
                rawJson={JSON.stringify({ type: "asset_selection", asset: preview }, null, 2)}
              />
            ) : (
              <span className="tovrel-chat-asset-chip">
                <span className="tovrel-chat-asset-chip-icon" aria-hidden="true">
                  {hasIcon(preview.assetRef.icon) ? <Icon name={preview.assetRef.icon} /> : toolInitials(preview.assetRef.name)}
                </span>
                <span className="tovrel-chat-asset-chip-name">{preview.assetRef.name}</span>
                <span className="tovrel-chat-muted">{preview.assetRef.type}</span>
              </span>
            )}
          </li>
        ))}
      </ul>
    </div>
  );
}
