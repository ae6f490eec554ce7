// A tool's preview as the cell it would become when pinned to the scene.
import type { Cell } from "../lib/types";
import type { ProgramMode } from "./useTovrelChat";
import type { Preview } from "../conversationModel/preview";

export function previewDescription(preview: Preview): string | undefined {
  const data = preview.data;
  if (typeof data.subtitle === "string") return data.subtitle;
  if (Array.isArray(data.items)) {
    const first: unknown = data.items[0];
    const item = first !== null && typeof first === "object" ? (first as Record<string, unknown>) : {};
    const parts = [item.subtitle, item.snippet].filter((value): value is string => typeof value === "string" && value !== "");
    if (parts.length) return parts.join(" · ");
  }
  if (typeof data.content === "string") {
    const content = data.content.replace(/\s+/g, " ").trim();
    if (!content) return undefined;
    return content.length > 120 ? `${content.slice(0, 117)}...` : content;
  }
  return preview.view;
}

export function previewFields(preview: Preview, call: { id: string; name?: string }): Record<string, unknown> {
  return {
    ...preview.fields,
    data: preview.data,
    source_tool_call_id: call.id,
    source_tool_name: call.name,
    preview_type: preview.type,
  };
}

export function previewAsCell(preview: Preview, call: { id: string; name?: string }): Cell {
  const ref = preview.assetRef;
  return {
    id: ref.id ?? `tool-preview-${call.id}`,
    type: ref.type,
    name: ref.name,
    icon: ref.icon ?? null,
    color: ref.color ?? null,
    external_id: ref.externalId ?? null,
    description: previewDescription(preview),
    view_config: preview.viewConfig ?? { widget_size: 4, widget_rows: 1 },
    widget_data: preview.data,
    fields: previewFields(preview, call),
  };
}

const MODES: Record<string, ProgramMode> = { classic: "classic", auto: "auto", program: "program", off: "classic", strict: "program" };

/** The program mode an address parameter asks for; unknown values ask for none. */
export function programModeFrom(value: string | null | undefined): ProgramMode | undefined {
  return value != null && Object.hasOwn(MODES, value) ? MODES[value] : undefined;
}
