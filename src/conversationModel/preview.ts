// A tool's result as a cell-shaped preview, read from the loose record the service attaches.
import { isPlainRecord } from "../lib/records";
import type { ToolCall } from "./records";

export type AssetRef = {
  id?: string;
  type: string;
  name: string;
  icon?: string;
  color?: string;
  externalId?: string;
  accountId?: string;
  url?: string;
};

export type Preview = {
  type: string;
  data: Record<string, unknown>;
  assetRef: AssetRef;
  view?: string;
  viewConfig?: Record<string, unknown>;
  fields?: Record<string, unknown>;
  pinnable?: boolean;
  pinned?: boolean;
};

const text = (value: unknown): value is string => typeof value === "string" && value !== "";

const REF_TEXTS = ["id", "icon", "color", "externalId", "accountId", "url"] as const;

export function normalizePreview(raw: unknown): Preview | undefined {
  if (!isPlainRecord(raw) || !isPlainRecord(raw.data) || !isPlainRecord(raw.assetRef)) return undefined;
  const ref = raw.assetRef;
  if (!text(ref.type) || !text(ref.name)) return undefined;
  const assetRef: AssetRef = { type: ref.type, name: ref.name };
  for (const key of REF_TEXTS) if (typeof ref[key] === "string") assetRef[key] = ref[key];
  const preview: Preview = {
    type: text(raw.type) ? raw.type : text(raw.data.type) ? raw.data.type : "document",
    data: raw.data,
    assetRef,
  };
  if (typeof raw.view === "string") preview.view = raw.view;
  const viewConfig = raw.viewConfig ?? raw.view_config;
  if (isPlainRecord(viewConfig)) preview.viewConfig = viewConfig;
  if (isPlainRecord(raw.fields)) preview.fields = raw.fields;
  if (typeof raw.pinnable === "boolean") preview.pinnable = raw.pinnable;
  if (typeof raw.pinned === "boolean") preview.pinned = raw.pinned;
  return preview;
}

/** The preview of a call: its own, else the one in its output's metadata. */
export function previewOf(call: Pick<ToolCall, "preview" | "output">): Preview | undefined {
  const own = normalizePreview(call.preview);
  if (own) return own;
  const output = call.output;
  return isPlainRecord(output) && isPlainRecord(output.metadata) ? normalizePreview(output.metadata.preview) : undefined;
}
