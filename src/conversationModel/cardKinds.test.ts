import { describe, expect, it } from "vitest";
import type { ToolCall } from "./records";
import { hasCard, hasPlannedCard, isTransfer, statementOf } from "./cardKinds";
import type { CardSpec } from "./cardRecord";

const call = (card: CardSpec | undefined, input: Record<string, unknown> = {}): ToolCall => ({
  id: "c1",
  name: "tool",
  status: "suspended",
  input,
  ...(card ? { card } : {}),
});

describe("live ready rules", () => {
  it.each([
    ["a message with an empty body text", { as: "message", body: "text" }, { text: "" }, true],
    ["a message whose body is a list of keys, one set", { as: "message", body: ["html", "text"] }, { text: "hi" }, true],
    ["a message without body text", { as: "message", body: "text" }, { text: 5 }, false],
    ["a message with attachments only", { as: "message", body: "text", attachments: "files" }, { files: ["https://x.test/a.pdf"] }, true],
    ["a message with empty attachments", { as: "message", body: "text", attachments: "files" }, { files: [] }, false],
    ["a labelled pay button", { as: "pay" }, { label: "Pay now" }, true],
    ["a transfer by amount", { as: "pay" }, { targetAmount: 20 }, true],
    ["a pay card the service refused", { as: "pay", shown: { refused: "Blocked site" } }, { label: "Pay" }, false],
    ["a pay call that is neither", { as: "pay" }, { amount: "20" }, false],
    ["a statement under the card's key", { as: "query", body: "stmt" }, { stmt: " select 1 " }, true],
    ["a blank statement", { as: "query" }, { sql: "   " }, false],
    ["a statement key set to null falls through", { as: "query", body: "stmt" }, { stmt: null, query: "select 1" }, true],
    ["a question (not in the registry)", { as: "question" }, { text: "hi" }, false],
    ["a kind named like an object member", { as: "toString" }, {}, false],
  ])("%s", (_, card, input, ready) => expect(hasCard(call(card, input))).toBe(ready));
});

describe("planned ready rules", () => {
  it.each([
    ["a message whose subject is real text", { as: "message", subject: "s", body: "b" }, { s: "Hello", b: "$x" }, true],
    ["a message of references only", { as: "message", subject: "s", body: "b" }, { s: "$a", b: "${b.c}" }, false],
    ["an amount as a number", { as: "pay" }, { sourceAmount: 10 }, true],
    ["the first set amount decides", { as: "pay" }, { targetAmount: null, sourceAmount: "$quote.total", transferAmount: 5 }, false],
    ["no amount at all", { as: "pay" }, {}, false],
    ["a real statement", { as: "query" }, { sql: "delete from t" }, true],
    ["a statement that is a reference", { as: "query" }, { sql: "${steps.sql}" }, false],
  ])("%s", (_, card, params, ready) => expect(hasPlannedCard(card, params)).toBe(ready));

  it("needs params", () => expect(hasPlannedCard({ as: "query" }, undefined)).toBe(false));
});

describe("isTransfer and statementOf", () => {
  it.each([
    ["a card recipient", { to: "iban" }, {}, true],
    ["a shown total", { shown: { total: "10 EUR" } }, {}, true],
    ["an amount as text only", {}, { transferAmount: "10" }, false],
    ["a label, whatever else", { to: "iban" }, { label: "Pay", targetAmount: 3 }, false],
  ])("%s", (_, card, input, transfer) => expect(isTransfer(call(card, input))).toBe(transfer));

  it("reads the statement from the card's key, then sql, then query", () => {
    expect(statementOf({ body: "q" }, { q: "  select 1 ", sql: "x" })).toBe("select 1");
    expect(statementOf({}, { query: "select 2" })).toBe("select 2");
    expect(statementOf({}, { sql: 7, query: "select 3" })).toBe("");
  });
});
