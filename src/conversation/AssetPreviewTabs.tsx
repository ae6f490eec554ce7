// A cell-shaped result in two tabs: the cell as the host draws it, and the data behind it.
import { useId, useState } from "react";
import type { RenderAssetPreview } from "../conversationModel/contexts";
import { OpDetail } from "./OpDetail";
import { CopyButton } from "../cards/pieces";
import type { Preview } from "../conversationModel/preview";
import type { ToolCall } from "../conversationModel/records";

export type AssetPreviewTabsProps = {
  preview: Preview;
  tool?: ToolCall;
  renderAssetPreview: RenderAssetPreview;
  nested?: boolean;
  source?: "tool_result" | "input";
  rawJson?: string;
  dataLabel?: string;
};

/** The call a preview stands for when it came without one (a cell picked as input). */
export function previewCall(preview: Preview): ToolCall {
  const ref = preview.assetRef;
  const key = ref.id ?? ref.externalId ?? `${preview.type}:${ref.name}`;
  return {
    id: ref.id ?? `asset-input-${key}`,
    name: "asset_selection",
    title: ref.name,
    input: { assetRef: ref, view: preview.view },
    status: "completed",
    output: { metadata: { preview } },
    preview: preview,
    icon: ref.icon,
    effect: "read",
  };
}

export function rawCallJson(call: ToolCall): string {
  const shown: Record<string, unknown> = { id: call.id, name: call.name, title: call.title, status: call.status, input: call.input ?? {} };
  if (call.output !== undefined) shown.output = call.output;
  if (call.error !== undefined) shown.error = call.error;
  if (call.preview !== undefined) shown.preview = call.preview;
  return JSON.stringify(shown, null, 2);
}

export function AssetPreviewTabs({ preview, tool, renderAssetPreview, nested, source = "tool_result", rawJson, dataLabel = "Tool call data" }: AssetPreviewTabsProps) {
  const [tab, setTab] = useState<"asset" | "data">("asset");
  const id = useId();
  const call = tool ?? previewCall(preview);
  const raw = rawJson ?? rawCallJson(call);
  const tabButton = (which: "asset" | "data", label: string) => (
    <button
      type="button"
      role="tab"
      id={`${id}-${which}`}
      aria-selected={tab === which}
      aria-controls={`${id}-panel`}
      className={tab === which ? "tovrel-chat-asset-tab is-on" : "tovrel-chat-asset-tab"}
      onClick={() => setTab(which)}
    >
      {label}
    </button>
  );
  return (
    <div className={nested ? "tovrel-chat-asset-preview tovrel-chat-asset-preview-nested" : "tovrel-chat-asset-preview"}>
      <div role="tablist" aria-label={source === "input" ? "Selected asset view" : "Tool result view"} className="tovrel-chat-asset-tabs">
        {tabButton("asset", "Asset")}
        {tabButton("data", "Data")}
      </div>
      <div role="tabpanel" id={`${id}-panel`} aria-labelledby={`${id}-${tab}`}>
        {tab === "asset" ? (
          renderAssetPreview(preview, call, { source, tool: call })
        ) : (
          <div className="tovrel-chat-asset-data">
            <div className="tovrel-chat-asset-data-head">
              <span>{dataLabel}</span>
              <CopyButton text={raw} />
            </div>
            {tool ? <OpDetail tool={tool} /> : <pre className="tovrel-chat-json">{raw}</pre>}
          </div>
        )}
      </div>
    </div>
  );
}
