// A call opened in a row: what a person reads first, with the raw call within reach.
import { messagesOf } from "../conversationModel/activity";
import { AssetPreviewTabs } from "./AssetPreviewTabs";
import type { RenderAssetPreview } from "../conversationModel/contexts";
import { MailThreadView } from "./MailThreadView";
import { OpDetail } from "./OpDetail";
import type { Preview } from "../conversationModel/preview";
import type { ToolCall } from "../conversationModel/records";

/** An opened call: its mail with the raw call folded under it, else its preview, else what it was asked and returned. */
export function CallBody({ tool, preview, renderAssetPreview, nested }: { tool: ToolCall; preview?: Preview; renderAssetPreview?: RenderAssetPreview; nested?: boolean }) {
  if (messagesOf(tool).length > 0)
    return (
      <>
        <MailThreadView tool={tool} />
        <details className="tovrel-chat-op-raw">
          <summary>Call and response</summary>
          <OpDetail tool={tool} />
        </details>
      </>
    );
  if (preview && renderAssetPreview) return <AssetPreviewTabs preview={preview} tool={tool} renderAssetPreview={renderAssetPreview} nested={nested} />;
  return <OpDetail tool={tool} />;
}
