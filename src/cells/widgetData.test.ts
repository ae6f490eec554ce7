import { describe, expect, it } from "vitest";
import { defaultAnchorName, sameAnchor } from "../conversationModel/anchors";
import { cutAtParagraph, readDocument, readImage, readListRows, readRecord, readStat, readTable, subtitleFor } from "./widgetData";

describe("readers", () => {
  it("each refuses data that is not its kind or lacks what it needs", () => {
    expect(readDocument({ type: "document", content: "" })).toBeNull();
    expect(readDocument({ type: "image", content: "x" })).toBeNull();
    expect(readImage({ type: "image", url: "" })).toBeNull();
    expect(readTable({ type: "table", headers: [], rows: [] })).toBeNull();
    expect(readRecord({ type: "record", pairs: [{ label: "no key" }] })).toBeNull();
    expect(readStat({ type: "list", items: [] })).toBeNull();
    expect(readListRows({ type: "list", items: "nope" })).toBeNull();
    expect(readDocument(null)).toBeNull();
  });

  it("reads a table's rows from arrays, objects by header and bare values", () => {
    const table = readTable({
      type: "table",
      headers: ["Name", "Owner"],
      rows: [["Alpha", null], { Owner: "Bo", Name: "Beta", extra: 1 }, 7],
      row_target_asset_ids: ["ast_1", "", 5],
    });
    expect(table).toMatchObject({
      headers: ["Name", "Owner"],
      rows: [["Alpha", ""], ["Beta", "Bo"], ["7"]],
      totalRows: 3,
      rowTargetAssetIds: ["ast_1", undefined, undefined],
    });
    expect(readTable({ type: "table", rows: [["a"]], total_rows: 40 })?.totalRows).toBe(40);
  });

  it("keeps only keyed pairs and labelled footer entries of a record", () => {
    expect(
      readRecord({
        type: "key_value",
        pairs: [{ key: "Plan", value: "Pro" }, { key: "Seats", value: 4 }, { value: "lost" }, { key: "None" }],
        footer: [{ label: "Total", value: 120, emphasized: "yes" }, { value: 1 }],
      }),
    ).toEqual({
      pairs: [
        { key: "Plan", value: "Pro" },
        { key: "Seats", value: "4" },
        { key: "None", value: "" },
      ],
      footer: [{ label: "Total", value: "120", emphasized: false }],
    });
  });

  it.each([
    [{ type: "metric", value: 42, label: "Open" }, { primary: "42", secondary: "Open" }],
    [{ type: "metric", label: "Open" }, { primary: "—", secondary: "Open" }],
    [{ type: "status", message: "Degraded", detail: "EU" }, { primary: "Degraded", secondary: "EU" }],
    [{ type: "status", status: "up" }, { primary: "up", secondary: undefined }],
    [{ type: "status" }, { primary: "—", secondary: undefined }],
    [{ value: 3, label: "Days" }, { primary: "3", secondary: "Days" }],
  ])("figure of %j", (data, expected) => {
    expect(readStat(data)).toEqual(expected);
  });

  it("reads list items with their fallbacks and names each row's anchor", () => {
    const rows = readListRows({
      type: "list",
      items: [
        { name: "By name", meta: "2d", body: "text", external_id: "ext-1", badge: { text: "New", color: "22c55e" }, tone: "warn" },
        { id: "it-7", assetRef: { id: "ast_9" }, unread: "true" },
        { key: "k" },
        { title: 5 },
        { tone: "loud" },
      ],
    });
    expect(rows?.map((row) => row.anchor)).toEqual(["item[ext-1]", "item[it-7]", "item[k]", "row[3]", "row[4]"]);
    expect(rows?.[0]).toMatchObject({ title: "By name", detail: "2d", content: "text", externalId: "ext-1", tone: "warn" });
    expect(rows?.[0].badge).toEqual({ text: "New", color: "22c55e" });
    expect(rows?.[1]).toMatchObject({ title: "—", targetAssetId: "ast_9", unread: false });
    expect(rows?.[4].tone).toBeUndefined();
    expect(readListRows({ rows: [{ text: "plain rows" }] })?.[0].title).toBe("plain rows");
  });
});

describe("anchor names", () => {
  it.each([
    [0, "A"],
    [25, "Z"],
    [26, "AA"],
    [27, "AB"],
    [701, "ZZ"],
    [702, "AAA"],
  ])("%i is %s", (index, name) => {
    expect(defaultAnchorName(index)).toBe(name);
  });

  it("refuses a negative index", () => {
    expect(() => defaultAnchorName(-1)).toThrow("defaultAnchorName: negative index -1");
  });

  it("treats a missing anchor as the whole cell", () => {
    expect(sameAnchor({ asset_id: "a" }, { asset_id: "a", anchor: "" })).toBe(true);
    expect(sameAnchor({ asset_id: "a", anchor: "row[1]" }, { asset_id: "b", anchor: "row[1]" })).toBe(false);
  });
});

describe("subtitleFor", () => {
  it.each([
    ["Roadmap", "  roadmap ", undefined],
    ["Road  map", "road map", undefined],
    ["Roadmap", "Roadmap: Q3", "Q3"],
    ["Roadmap", "Roadmap — Q3", "— Q3"],
    ["Roadmap", "Roadmap | - Q3", "Q3"],
    ["Roadmap", "Roadmap:", undefined],
    ["## Roadmap", "Roadmap: Q3", "Q3"],
    ["", "** Launch", "Launch"],
    ["Roadmap", "Budget", "Budget"],
    ["Roadmap", "   ", undefined],
  ])("%j under %j", (name, value, expected) => {
    expect(subtitleFor(name, value)).toBe(expected);
  });
});

describe("cutAtParagraph", () => {
  it("leaves short text alone and cuts long text at a late paragraph break", () => {
    expect(cutAtParagraph("short", 10)).toBe("short");
    const late = `${"a".repeat(70)}\n\n${"b".repeat(50)}`;
    expect(cutAtParagraph(late, 100)).toBe(`${"a".repeat(70)}…`);
  });

  it("cuts mid-text when the only break lies early", () => {
    const early = `${"a".repeat(20)}\n\n${"b".repeat(200)}`;
    expect(cutAtParagraph(early, 100)).toBe(`${early.slice(0, 100)}…`);
  });
});
