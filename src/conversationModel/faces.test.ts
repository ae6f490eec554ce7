import { describe, expect, it, vi } from "vitest";
import type { ToolCall } from "./records";
import { isWebPreview, resultFace, resultFaces, type Preview } from "./faces";

let next = 0;
const call = (fields: Partial<ToolCall>): ToolCall => ({ id: `f${++next}`, name: "tool", input: {}, status: "completed", ...fields });
const labelOf = (c: ToolCall) => c.title ?? c.name;
const named = (name: string, guessed = false): Preview => ({ type: "list", data: { type: "list" }, assetRef: { type: "note", name }, guessed });

vi.mock("./transfer", async (actual) => ({
  ...(await actual<typeof import("./transfer")>()),
  transferInfo: () => ({ to: "", reference: "INV-7", send: "102 EUR", receive: "100 GBP", fee: "2 EUR", figure: "100 GBP" }),
}));
vi.mock("./sql", async (actual) => ({
  ...(await actual<typeof import("./sql")>()),
  queryInfo: () => ({ verb: "UPDATE", pastVerb: "Updated", table: "orders", clauses: [{ key: "Set", value: "paid = true" }], affectedRows: 3 }),
}));

describe("resultFace", () => {
  it("gives a sent message its face from the card's values", () => {
    const sent = call({
      card: { as: "message", to: "to", subject: "subject", body: ["html", "text"] },
      input: { to: '"Ada L" <ada@x.test>, bob@x.test', subject: "Q3", html: "<p>Hello</p><p>there</p>", text: "" },
    });
    expect(resultFace(sent, labelOf)).toMatchObject({
      badge: "Sent",
      caption: "Sent to Ada L",
      preview: {
        type: "list",
        data: { title: "Q3", items: [{ title: "To Ada L, bob@x.test", subtitle: "Q3", snippet: "Hello there" }] },
        assetRef: { type: "message/sent", name: "Q3" },
      },
    });
    const draft = call({ card: { as: "message", toText: "Team", body: "text", saves: true }, input: { text: "hi" } });
    expect(resultFace(draft, labelOf)).toMatchObject({ badge: "Draft", caption: "Draft for Team", preview: { assetRef: { name: "To Team" } } });
  });

  it("gives a transfer and a statement their faces from their summaries", () => {
    expect(resultFace(call({ card: { as: "pay", to: "to" }, input: {} }), labelOf)).toMatchObject({
      badge: "Sent",
      caption: "100 GBP to Recipient",
      preview: {
        data: {
          title: "To Recipient",
          pairs: [
            { key: "Ref", value: "INV-7" },
            { key: "Sent", value: "102 EUR" },
            { key: "Fee", value: "2 EUR" },
          ],
          footer: [{ label: "Sent 102 EUR · 2 EUR fee", value: "100 GBP", emphasized: true }],
        },
        assetRef: { type: "transfer/sent", name: "100 GBP to Recipient" },
      },
    });
    expect(resultFace(call({ card: { as: "query" }, input: { sql: "update orders set paid = true" } }), labelOf)).toMatchObject({
      badge: "Updated",
      caption: "Updated orders",
      preview: { data: { title: "UPDATE orders", footer: [{ label: "update · orders", value: "3", emphasized: true }] } },
    });
  });

  it.each([
    ["a guessed preview", call({ effect: "write", preview: named("Notes", true) }), undefined],
    ["a named preview without a face effect", call({ preview: named("Notes") }), undefined],
    ["a running call", call({ status: "running", effect: "write", preview: named("Notes") }), undefined],
    ["a write: badge of its words", call({ effect: "write", words: { did: "Updated" }, preview: named("Notes") }), { caption: "Notes", badge: "Updated" }],
    ["a read: no badge", call({ effect: "read", words: { did: "Read" }, preview: named("Plan") }), { caption: "Plan" }],
  ])("%s", (_, given, expected) => {
    const face = resultFace(given, labelOf);
    if (expected === undefined) expect(face).toBeUndefined();
    else expect({ caption: face?.caption, badge: face?.badge }).toEqual({ badge: undefined, ...expected });
  });

  it("shows a mail thread newest first, captioned by its last sender and subject", () => {
    const thread = call({
      name: "read_mail",
      messages: [
        { from: "Ada <ada@x.test>", subject: "Invoice", body: "first", date: "Mon" },
        { from: "bob@x.test", to: "ada@x.test", subject: "Re: Invoice", body: "second", date: "Tue" },
      ],
    });
    expect(resultFace(thread, labelOf)).toMatchObject({
      caption: "bob@x.test: Re: Invoice",
      preview: {
        data: { title: "Invoice", items: [{ title: "bob@x.test", snippet: "second", detail: "Tue" }, { title: "Ada", subtitle: "Invoice" }] },
        assetRef: { type: "message/thread", name: "Invoice" },
      },
    });
    const several = call({ name: "inbox", words: { many: "mails" }, messages: [{ subject: "A" }, { subject: "B", body: "x" }] });
    expect(resultFace(several, labelOf)?.caption).toBe("inbox: 2 mails");
  });

  it("keeps one face per caption in a turn", () => {
    const faces = resultFaces(
      [call({ effect: "write", preview: named("Notes") }), call({ effect: "read", preview: named("Notes") }), call({ effect: "read", preview: named("Plan") })],
      labelOf,
    );
    expect(faces.map((face) => face.caption)).toEqual(["Notes", "Plan"]);
  });
});

describe("isWebPreview", () => {
  it.each([
    [{ type: "web", data: { type: "web" } }, true],
    [{ type: "x", data: { type: "x", view: { type: "web" } } }, true],
    [{ type: "x", data: { type: "x", view: { web: { url: "https://x.test" } } } }, true],
    [{ type: "list", data: { type: "list" } }, false],
  ])("%j is %s", (preview, web) => expect(isWebPreview(preview)).toBe(web));
});
