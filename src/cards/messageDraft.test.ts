import { describe, expect, it } from "vitest";
import type { CardSpec } from "../conversationModel/cardRecord";
import { flattenHtml, isLineField, messageDetailEntries, messageOverride, messageWords } from "./messageDraft";
import type { ProseField } from "../conversationModel/prose";

const plain = (key: string, text: string): ProseField => ({ key, text, media: "plain" });

describe("messageWords", () => {
  it.each([
    [{}, ["Message", "To send", "Send", "Don't send", "Sending", "Not sent"]],
    [{ saves: true }, ["Draft", "Draft", "Save", "Don't save", "Saving", "Not saved"]],
  ] as [CardSpec, string[]][])("%j", (card, words) => {
    const { lead, waiting, go, decline, going, notDone } = messageWords(card);
    expect([lead, waiting, go, decline, going, notDone]).toEqual(words);
  });
});

describe("isLineField", () => {
  const body = plain("body", "Hello");
  it.each([
    ["140 characters, not last", plain("subject", "x".repeat(140)), true],
    ["141 characters", plain("subject", "x".repeat(141)), false],
    ["a line break", plain("subject", "a\nb"), false],
    ["markdown", { key: "subject", text: "Hi", media: "markdown" }, false],
  ] as [string, ProseField, boolean][])("%s", (_name, field, line) => {
    expect(isLineField(field, [field, body])).toBe(line);
  });

  it("the last field is a block, so a lone subject is not a line", () => {
    const subject = plain("subject", "Hi");
    expect(isLineField(subject, [subject])).toBe(false);
  });
});

describe("flattenHtml", () => {
  it.each([
    ["<p>Hello</p><p>there</p>", "Hello there"],
    ["<div>a<br>b</div><ul><li>one</li><li>two</li></ul>", "a b one two"],
    ["<h1>Title</h1>\n\n  <blockquote>said</blockquote><table><tr><td>x</td></tr><tr><td>y</td></tr></table>", "Title said x y"],
    ["<b>bold</b>text", "boldtext"],
    ['<img src=x onerror="alert(1)">safe', "safe"],
  ])("%s", (html, text) => {
    expect(flattenHtml(html)).toBe(text);
  });
});

describe("messageDetailEntries", () => {
  it("leaves out what the card shows, formatted text twins and empty values", () => {
    const card: CardSpec = { to: "to", subject: "subject", body: "body", attachments: "files", choice: { field: "urgent", on: "Urgent", off: "Normal" } };
    const input = { to: "a@b.c", subject: "Hi", body: "x", bodyHtml: "<p>x</p>", files: [], urgent: true, accountId: "acc", priority: 2, note: "", empty: null, label: "q" };
    expect(messageDetailEntries(card, input, { bodyHtml: { textOf: "body" } })).toEqual([
      ["priority", 2],
      ["label", "q"],
    ]);
  });
});

describe("messageOverride", () => {
  const card: CardSpec = { body: "body", choice: { field: "urgent", on: "Urgent", off: "Normal" } };
  const input = { to: "a@b.c", body: "Hi", urgent: false };
  it.each([
    ["nothing changed", {}, false, undefined],
    ["an edit", { body: "Hello" }, false, { to: "a@b.c", body: "Hello", urgent: false }],
    ["the choice flipped alone", {}, true, { to: "a@b.c", body: "Hi", urgent: true }],
  ])("%s", (_name, edits, pick, expected) => {
    expect(messageOverride(card, input, edits, pick)).toEqual(expected);
  });

  it("a first pick that is not exactly true counts as false", () => {
    expect(messageOverride(card, { ...input, urgent: "true" }, {}, false)).toBeUndefined();
    expect(messageOverride({ body: "body" }, input, {}, true)).toBeUndefined();
  });
});
