import { describe, expect, it } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import { buildCellCards, cardGlance, cardOpenTarget, cardOpLine, cardPictures, cellFacePreview } from "./cellCards";
import { sheetBudget } from "./glances";

const labelOf = (call: ToolCall) => call.title ?? call.name;
const brief = { id: "ast_brief", name: "Launch brief", type: "notes/doc" };
const mail = { id: "ast_mail", name: "Team inbox", type: "gmail/inbox" };
const gmail = { id: "provider:gmail", name: "Gmail", provider: "gmail" };
const readWords = { doing: "Reading", did: "Read", one: "note", many: "notes" };
const writeWords = { doing: "Writing", did: "Wrote", one: "section", many: "sections" };

let next = 0;
const call = (fields: Partial<ToolCall>): ToolCall => ({ id: `c${++next}`, name: "notes_read", input: {}, status: "completed", ...fields });

describe("buildCellCards", () => {
  it("groups calls by cell in first-touched order, with running steps, touched position and badge", () => {
    const cards = buildCellCards(
      [
        call({ cell: brief, words: readWords, effect: "read" }),
        call({ cell: mail, status: "running" }),
        call({ cell: brief, words: writeWords, effect: "write", preview: { data: { type: "document", content: "x" }, assetRef: { type: "notes/doc", name: "Launch brief" } } }),
      ],
      labelOf,
    );
    expect(cards.map((card) => [card.id, card.steps.length, card.out.length, card.touched, card.badge])).toEqual([
      ["ast_brief", 2, 0, 2, "Wrote"],
      ["ast_mail", 1, 1, 1, undefined],
    ]);
  });

  it.each([
    ["one real card of the provider takes the provider card in, its steps first", [mail], ["ast_mail"], ["gmail_search", "mail_read"]],
    ["two real cards of the provider leave all three", [mail, { ...mail, id: "ast_mail2", name: "Sales inbox" }], ["ast_mail", "ast_mail2", "provider:gmail"], ["mail_read"]],
  ])("%s", (_name, cells, ids, firstSteps) => {
    const calls = [...cells.map((cell) => call({ cell, name: "mail_read" })), call({ cell: gmail, name: "gmail_search" })];
    const cards = buildCellCards(calls, labelOf);
    expect(cards.map((card) => card.id)).toEqual(ids);
    expect(cards[0].steps.map((step) => step.name)).toEqual(firstSteps);
  });

  it("drops a provider card whose calls all failed, and names placeholders after the first step's words", () => {
    const cards = buildCellCards(
      [
        call({ cell: gmail, status: "failed" }),
        call({ cell: { id: "ast_new", name: "ast_new" }, words: { one: "spreadsheet" } }),
        call({ cell: { id: "ast_blank", name: "ast_blank" } }),
        call({ cell: { id: "ast_blank", name: "ast_blank" }, status: "failed" }),
      ],
      labelOf,
    );
    expect(cards.map((card) => [card.id, card.cell.name])).toEqual([
      ["ast_new", "Spreadsheet"],
      ["ast_blank", "A cell"],
    ]);
  });

  it("a placeholder takes the real name and type a later call brings", () => {
    const [card] = buildCellCards([call({ cell: { id: "ast_x", name: "ast_x" } }), call({ cell: { id: "ast_x", name: "Roadmap", type: "notes/doc" } })], labelOf);
    expect(card.cell).toEqual({ id: "ast_x", name: "Roadmap", type: "notes/doc" });
  });
});

describe("cardOpLine", () => {
  const card = (steps: ToolCall[]) => buildCellCards(steps, labelOf)[0];
  it.each<[string, ToolCall[], ((call: ToolCall) => string | undefined) | undefined, { text: string; state: string }]>([
    [
      "three completed steps of two tools",
      [call({ cell: brief, name: "a" }), call({ cell: brief, name: "b" }), call({ cell: brief, name: "a" })],
      undefined,
      { text: "3 steps", state: "resting" },
    ],
    ["one completed step with a plan title", [call({ cell: brief, id: "t1" })], (c) => (c.id === "t1" ? "Draft the goals" : undefined), { text: "Draft the goals", state: "resting" }],
    ["a running step says what it does, without naming the card", [call({ cell: brief, status: "running", words: writeWords, effect: "write" })], undefined, { text: "Writing section", state: "working" }],
    ["a failed last step", [call({ cell: brief }), call({ cell: brief, status: "failed", words: readWords })], undefined, { text: "Reading note failed", state: "failed" }],
    ["nothing completed yet", [call({ cell: brief, status: "suspended" })], undefined, { text: "1 step", state: "resting" }],
    ["completed steps of one tool", [call({ cell: brief, words: readWords, effect: "read" }), call({ cell: brief, words: readWords, effect: "read" })], undefined, { text: "Read 2 notes", state: "resting" }],
  ])("%s", (_name, steps, titleOf, expected) => {
    expect(cardOpLine(card(steps), labelOf, titleOf)).toEqual(expected);
  });
});

describe("what a card shows", () => {
  const image = (url: string, extra: Record<string, unknown> = {}) => ({ data: { type: "image", url, ...extra }, assetRef: { type: "image", name: "Pic" } });
  it("pictures come from image and map previews in order, each address once", () => {
    const steps = [
      call({ cell: brief, preview: image("/a.png", { width: 10, height: 20, title: "Tall", fill: true }) }),
      call({ cell: brief, output: { metadata: { preview: image("/a.png") } } }),
      call({
        cell: brief,
        preview: {
          data: { type: "map", static_map: "/m.png", pins: [{ title: "Office", subtitle: "HQ" }, { title: "" }] },
          assetRef: { type: "maps/place", name: "Map" },
        },
      }),
    ];
    const [card] = buildCellCards(steps, labelOf);
    expect(cardPictures(card)).toEqual([
      { url: "/a.png", tile: true, title: "Tall", fills: true },
      { url: "/m.png", tile: false, fills: true, map: true, caption: "2 places", places: [{ title: "Office", note: "HQ" }] },
    ]);
    expect(cardGlance(card, labelOf)).toMatchObject({ kind: "picture", url: "/m.png" });
  });

  it.each([
    ["https://img.test/a.png", true],
    ["/files/a.png", true],
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["javascript:alert(1)", false],
    [" JavaScript:alert(1)", false],
    ["data:text/html,<script>alert(1)</script>", false],
    ["file:///etc/passwd", false],
  ])("a picture at %s is kept: %s", (url, kept) => {
    const map = { data: { type: "map", static_map: url, pins: [{ title: "Office" }] }, assetRef: { type: "maps/place", name: "Map" } };
    const [card] = buildCellCards([call({ cell: brief, preview: image(url) }), call({ cell: brief, preview: map })], labelOf);
    expect(cardPictures(card).map((picture) => [picture.url, Boolean(picture.map)])).toEqual(kept ? [[url.trim(), false]] : []);
    // A map whose picture is refused still names its places.
    if (!kept) expect(cardGlance(card, labelOf)).toEqual({ kind: "list", items: [{ title: "Office" }], total: 1 });
  });

  it("a given preview leads; a host preview only when the steps give nothing", () => {
    const doc = { type: "document", data: { type: "document", content: "Goals for May" }, assetRef: { type: "notes/doc", name: "Launch brief" } };
    const [card] = buildCellCards([call({ cell: brief, words: readWords, effect: "read", preview: { ...doc, data: { ...doc.data, content: "Old goals" } } })], labelOf);
    expect(cardGlance(card, labelOf, doc)).toEqual({ kind: "page", text: "Goals for May" });
    expect(cardGlance(card, labelOf, { ...doc, assetRef: { type: "node/host", name: "x" } })).toEqual({ kind: "page", text: "Old goals" });
  });

  it("a JSON document leaves the did lines, with repeated lines once", () => {
    const json = { data: { type: "document", content: '{"a": 1}' }, assetRef: { type: "notes/doc", name: "Launch brief" } };
    const steps = [
      call({ cell: brief, words: writeWords, effect: "write", preview: json }),
      call({ cell: brief, words: writeWords, effect: "write" }),
      call({ cell: brief, words: readWords, effect: "read" }),
    ];
    const [card] = buildCellCards(steps, labelOf);
    expect(cardGlance(card, labelOf)).toEqual({ kind: "did", lines: ["Wrote Launch brief", "Wrote section", "Read note"] });
  });

  it("a SQL step with nothing else to show gives its statement's fields", () => {
    const [card] = buildCellCards([call({ cell: { id: "ast_db", name: "Orders", type: "postgres/db" }, name: "postgres_query", input: { sql: "UPDATE orders SET paid = true WHERE id = 4" } })], labelOf);
    expect(cardGlance(card, labelOf)).toMatchObject({ kind: "fields", title: "UPDATE" });
  });

  it("a provider card with several faces stands for a list of them; opening it builds from that", () => {
    const steps = ["Hello", "Invoice"].map((subject) =>
      call({ cell: gmail, name: "gmail_read", effect: "read", preview: { data: { type: "document", content: subject }, assetRef: { type: "gmail/message", name: subject } } }),
    );
    const [card] = buildCellCards(steps, labelOf);
    const face = cellFacePreview(card);
    expect(face?.data).toEqual({ type: "list", title: "Gmail", items: [{ title: "Invoice" }, { title: "Hello" }] });
    expect(cardOpenTarget(card, labelOf, undefined, undefined)).toEqual({ id: "provider:gmail", name: "Gmail", real: false, seen: face });
  });

  it("opening prefers what the face last saw, unless it was a web page", () => {
    const seen = { type: "table", data: { type: "table", rows: [["a"]] }, assetRef: { type: "sheets/sheet", name: "Plan" } };
    const web = { type: "web", data: { type: "web", url: "https://x" }, assetRef: { type: "web/page", name: "Plan" } };
    const [card] = buildCellCards([call({ cell: brief, words: readWords, effect: "read" })], labelOf);
    expect(cardOpenTarget(card, labelOf, undefined, seen).seen).toBe(seen);
    expect(cardOpenTarget(card, labelOf, undefined, web).seen).toBe(web);
    const built = cardOpenTarget(card, labelOf, undefined, undefined);
    expect(built).toMatchObject({ real: true, seen: { type: "list", data: { items: [{ title: "Read note" }] } } });
    expect(cardGlance(card, labelOf, undefined, sheetBudget)).toEqual({ kind: "did", lines: ["Read note"] });
  });
});
