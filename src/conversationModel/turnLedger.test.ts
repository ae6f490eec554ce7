import { describe, expect, it } from "vitest";
import { sentenceText } from "./activity";
import type { ToolCall } from "./records";
import { becomesReceipt, buildTurnLedger, isFootLive, receiptOf, waitsForPerson } from "./turnLedger";
import type { TurnGroup } from "./turnGroups";

let next = 0;
const call = (more: Partial<ToolCall>): ToolCall => ({ id: `c${++next}`, name: "tool", input: {}, status: "completed", ...more });
const labelOf = (c: ToolCall) => c.title ?? c.name;

const mail = (status: ToolCall["status"], more: Partial<ToolCall> = {}) =>
  call({
    name: "send_email",
    status,
    card: { as: "message", to: "to", cc: "cc", body: "body" },
    input: { to: '"Ann Lee" <ann@x.test>, bo@x.test, Cy <cy@x.test>', cc: "Dee <dee@x.test>", body: "Hello" },
    ...more,
  });
const statement = (status: ToolCall["status"], sql: string, output?: unknown) =>
  call({ name: "db_query", status, card: { as: "query" }, input: { sql }, output });
const transfer = (status: ToolCall["status"], input: Record<string, unknown>) =>
  call({ name: "pay_out", status, card: { as: "pay", to: "recipientName" }, input });

describe("receiptOf", () => {
  it.each([
    ["a sent message names every recipient", mail("completed"), { lead: "Sent to", to: "Ann Lee, bo@x.test and Cy", cc: "Dee", failed: false }],
    ["a failed send", mail("failed"), { lead: "Couldn't send to", failed: true }],
    ["a refused send", mail("rejected"), { lead: "Not sent to" }],
    [
      "a saved draft reads as a draft, its own recipient text first",
      mail("completed", { card: { as: "message", toText: "The team", body: "body", saves: true } }),
      { lead: "Draft saved for", to: "The team", cc: "" },
    ],
    [
      "a draft that failed to save",
      mail("failed", { card: { as: "message", to: "to", body: "body", saves: true } }),
      { lead: "Couldn't save the draft for" },
    ],
    ["a statement that changed one row", statement("completed", "update orders set paid = true", { rowCount: 1 }), { lead: "Updated", to: "orders (1 row)" }],
    ["a statement of many rows", statement("completed", "delete from carts", { rowCount: 12 }), { lead: "Deleted", to: "carts (12 rows)" }],
    ["a failed statement", statement("failed", "update orders set paid = true"), { lead: "Couldn't update", to: "orders" }],
    ["a refused statement", statement("rejected", "delete from carts"), { lead: "Did not delete" }],
    ["a sent transfer", transfer("completed", { recipientName: "Ana", targetAmount: 250, targetCurrency: "EUR" }), { lead: "Sent €250.00 to", to: "Ana" }],
    ["a transfer without a figure or a name", transfer("rejected", {}), { lead: "Not sent to", to: "recipient" }],
  ])("%s", (_name, subject, expected) => {
    expect(becomesReceipt(subject)).toBe(true);
    expect(receiptOf(subject)).toMatchObject(expected);
  });

  it("carries the time of the approval", () => {
    const at = "2026-03-08T15:04:00Z";
    expect(receiptOf(mail("completed", { approval: { at } })).at).toBe(new Date(at).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" }));
    expect(receiptOf(mail("completed")).at).toBeUndefined();
  });

  it.each([
    ["a message still to act on", mail("suspended")],
    ["a payment page button", call({ card: { as: "pay" }, input: { label: "Pay now" } })],
    ["a call without a card", call({})],
  ])("%s is no receipt", (_name, subject) => {
    expect(becomesReceipt(subject)).toBe(false);
  });
});

describe("buildTurnLedger", () => {
  const write = (name: string, more: Partial<ToolCall> = {}) =>
    call({ name, effect: "write", preview: { type: "doc", data: {}, assetRef: { type: "doc", name: `${name} doc` } }, ...more });

  it("keeps three change rows, counting same-named calls, and tells the rest as more changes", () => {
    const calls = [write("a"), write("b"), write("a"), write("c"), write("d"), write("e"), write("e")];
    const ledger = buildTurnLedger(calls, labelOf);
    expect(ledger.changes.map((row) => [row.label, row.count])).toEqual([
      ["a", 2],
      ["b", 1],
      ["c", 1],
    ]);
    expect(ledger.also).toBe("3 more changes");
    expect(ledger.changed).toHaveLength(7);
  });

  it("tells a rejected call as a declined change even when it only reads", () => {
    const read = call({ name: "read_inbox", effect: "read", status: "rejected", input: { query: "invoices" } });
    const ledger = buildTurnLedger([read], labelOf);
    expect(ledger.changes).toMatchObject([{ label: "read_inbox", detail: "invoices", declined: true }]);
    expect(ledger.read).toEqual([]);
  });

  it.each([
    ["a write without a named thing is no change", call({ effect: "write" }), "others"],
    ["an unfinished approval is no change", call({ effect: "approval", status: "running" }), "others"],
    ["a completed approval is one", call({ effect: "approval" }), "changed"],
    ["a destroy is one", call({ effect: "destroy" }), "changed"],
    ["a read goes to Read", call({ effect: "read" }), "read"],
    ["a finished message goes to Changed as a receipt", mail("completed"), "changed"],
  ])("%s", (_name, subject, list) => {
    const ledger = buildTurnLedger([subject], labelOf);
    expect({ changed: ledger.changed, read: ledger.read, others: ledger.others }[list as "changed"]).toEqual([subject]);
  });

  it.each([
    ["four done, one worded", 1, 4, "3 other steps"],
    ["four done, none worded", 0, 4, "4 steps"],
    ["one done, not worded", 0, 1, "1 step"],
    ["one done and worded", 1, 1, undefined],
  ])("also: %s", (_name, worded, total, expected) => {
    const calls = Array.from({ length: total }, (_, index) =>
      index < worded ? call({ name: "read_file", effect: "read", words: { doing: "Reading", did: "Read", named: "path" }, input: { path: "plan.md" } }) : call({}),
    );
    const ledger = buildTurnLedger(calls, labelOf);
    expect(ledger.also).toBe(expected);
    expect(ledger.words && sentenceText(ledger.words)).toBe(worded ? "Read plan.md" : undefined);
  });
});

describe("isFootLive and waitsForPerson", () => {
  const turn = (steps: ToolCall[], programs: ToolCall[] = []) => ({ steps, programs }) as unknown as TurnGroup;

  it.each([
    ["streaming", turn([call({})]), true, true],
    ["a running step", turn([call({ status: "running" })]), false, true],
    ["a suspended program", turn([], [call({ name: "run_program", status: "suspended" })]), false, true],
    ["all finished", turn([call({}), call({ status: "failed" }), call({ status: "rejected" })]), false, false],
  ])("live when %s", (_name, subject, streaming, expected) => {
    expect(isFootLive(subject, streaming)).toBe(expected);
  });

  it.each([
    ["a suspended card", mail("suspended"), true],
    ["a suspended question", call({ status: "suspended", card: { as: "question" } }), true],
    ["a call awaiting approval", call({ status: "suspended", awaits: { form: "approve" } }), true],
    ["a suspended call waiting on a machine", call({ status: "suspended", awaits: { form: "event" } }), false],
    ["a finished card", mail("completed"), false],
  ])("%s", (_name, subject, expected) => {
    expect(waitsForPerson(subject)).toBe(expected);
  });
});
