import { describe, expect, it } from "vitest";
import { previewAsCell, previewDescription, programModeFrom } from "./pinning";
import { normalizePreview, previewOf, type Preview } from "../conversationModel/preview";

const preview = (data: Record<string, unknown>, extra: Partial<Preview> = {}): Preview => ({
  type: "doc",
  data,
  assetRef: { type: "doc", name: "Doc" },
  ...extra,
});

describe("previewDescription", () => {
  it.each<[string, Preview, string | undefined]>([
    ["the subtitle", preview({ subtitle: "Sub", content: "c" }), "Sub"],
    ["the first item's subtitle and snippet", preview({ items: [{ subtitle: "A", snippet: "B" }, { subtitle: "X" }] }), "A · B"],
    ["an item with neither falls through to the content", preview({ items: [{}], content: "body" }), "body"],
    ["content with its white space collapsed", preview({ content: "  a\n\n b  " }), "a b"],
    ["200 characters become 117 and three dots", preview({ content: "x".repeat(200) }), `${"x".repeat(117)}...`],
    ["exactly 120 characters stay whole", preview({ content: "y".repeat(120) }), "y".repeat(120)],
    ["blank content gives none", preview({ content: "  " }, { view: "v" }), undefined],
    ["else the view", preview({}, { view: "table" }), "table"],
    ["else none", preview({}), undefined],
  ])("%s", (_name, value, expected) => {
    expect(previewDescription(value)).toBe(expected);
  });
});

describe("previewAsCell", () => {
  it("a preview without an id or external id takes the call's", () => {
    const cell = previewAsCell(preview({ content: "c" }, { fields: { data: "old", keep: 1 } }), { id: "call_1", name: "fetch" });
    expect(cell).toMatchObject({
      id: "tool-preview-call_1",
      type: "doc",
      name: "Doc",
      icon: null,
      color: null,
      external_id: null,
      description: "c",
      view_config: { widget_size: 4, widget_rows: 1 },
      widget_data: { content: "c" },
      fields: { keep: 1, data: { content: "c" }, source_tool_call_id: "call_1", source_tool_name: "fetch", preview_type: "doc" },
    });
  });
  it("the preview's own id, references and layout win", () => {
    const cell = previewAsCell(
      preview({}, { assetRef: { id: "a1", type: "t", name: "N", icon: "star", color: "#fff", externalId: "ext" }, viewConfig: { widget_size: 8 } }),
      { id: "c" },
    );
    expect(cell).toMatchObject({ id: "a1", icon: "star", color: "#fff", external_id: "ext", view_config: { widget_size: 8 } });
  });
  it("the cell is of its reference's type; the preview's kind stays among its fields", () => {
    const cell = previewAsCell(
      preview({ content: "c" }, { type: "document", assetRef: { type: "tovrel/note", name: "Minutes" } }),
      { id: "call_2", name: "write_note" },
    );
    expect(cell.type).toBe("tovrel/note");
    expect(cell.fields).toMatchObject({ preview_type: "document" });
  });
});

describe("normalizePreview", () => {
  it.each<[string, unknown, Partial<Preview> | undefined]>([
    ["not an object", "x", undefined],
    ["data must be an object", { data: [], assetRef: { type: "t", name: "n" } }, undefined],
    ["an empty name is no preview", { data: {}, assetRef: { type: "t", name: "" } }, undefined],
    ["the type falls back to the data's", { data: { type: "sheet" }, assetRef: { type: "t", name: "n" } }, { type: "sheet", data: { type: "sheet" } }],
    ["document when neither has a type", { data: {}, assetRef: { type: "t", name: "n" } }, { type: "document" }],
    [
      "optional fields only with their types",
      { type: "x", data: {}, assetRef: { type: "t", name: "n", id: 3, url: "u" }, view: 1, view_config: { a: 1 }, fields: [], pinnable: "no", pinned: false },
      { type: "x", data: {}, assetRef: { type: "t", name: "n", url: "u" }, viewConfig: { a: 1 }, pinned: false },
    ],
  ])("%s", (_name, raw, expected) => {
    const result = normalizePreview(raw);
    if (expected === undefined) expect(result).toBeUndefined();
    else expect(result).toEqual({ data: {}, assetRef: { type: "t", name: "n" }, ...expected });
  });

  it("a call's preview is its own, else its output's metadata", () => {
    const raw = { data: {}, assetRef: { type: "t", name: "from output" } };
    expect(previewOf({ output: { metadata: { preview: raw } } })?.assetRef.name).toBe("from output");
    expect(previewOf({ preview: { ...raw, assetRef: { type: "t", name: "own" } }, output: { metadata: { preview: raw } } })?.assetRef.name).toBe("own");
  });
});

it.each([
  ["classic", "classic"],
  ["auto", "auto"],
  ["program", "program"],
  ["off", "classic"],
  ["strict", "program"],
  ["STRICT", undefined],
  ["toString", undefined],
  [null, undefined],
])("program_mode %s gives %s", (value, mode) => {
  expect(programModeFrom(value)).toBe(mode);
});
