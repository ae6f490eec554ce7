import { describe, expect, it } from "vitest";
import { attachmentNames, cardValues, errorLine, keyLabel, metaLine, timeOfDay, valueText } from "./cardRecord";

describe("cardValues and valueText", () => {
  it("lets the agent's input win over what the service read, and reads texts and lists of texts", () => {
    const values = cardValues({ card: { shown: { to: "Shown Ltd", fee: "2 EUR" } }, input: { to: "  Ada  ", cc: ["a@x", 3, " b@x "] } });
    expect(values).toMatchObject({ to: "  Ada  ", fee: "2 EUR" });
    expect([valueText(values, "to"), valueText(values, "cc"), valueText(values, "fee"), valueText(values, undefined)]).toEqual([
      "Ada",
      "a@x,  b@x",
      "2 EUR",
      "",
    ]);
  });
});

describe("attachmentNames", () => {
  it.each([
    ["nothing", null, []],
    ["the empty text", "", []],
    ["a shown placeholder as it is", "⟨report⟩", ["⟨report⟩"]],
    ["an address by its name parameter", "https://x.test/dl?id=1&name=Q3.pdf", ["Q3.pdf"]],
    ["an address by its last segment, decoded", "https://x.test/files/Annual%20report.pdf/", ["Annual report.pdf"]],
    ["a segment that cannot be decoded, as it stands", "https://x.test/files/100%25%zz.txt", ["100%25%zz.txt"]],
    ["an address without a path by its host", "https://files.test", ["files.test"]],
    ["a text that is no address as it is", "notes.txt", ["notes.txt"]],
    [
      "objects by filename, name, then address, dropping empty ones",
      [{ filename: "a.pdf", name: "x" }, { name: "b.png" }, { url: "https://x.test/c.csv" }, { name: "" }, 42],
      ["a.pdf", "b.png", "c.csv"],
    ],
  ])("%s", (_, value, names) => expect(attachmentNames(value)).toEqual(names));
});

describe("labels and lines", () => {
  it.each([
    ["recipientName", "Recipient name"],
    ["account__id", "Account id"],
    ["IBAN-number", "Iban number"],
  ])("keyLabel(%s) is %s", (key, label) => expect(keyLabel(key)).toBe(label));

  it.each([
    ["tool.send_mail: Error: mailbox full\nat line 3", "mailbox full"],
    ["plain failure", "plain failure"],
    ["Some words: Error: kept", "Some words: Error: kept"],
  ])("errorLine(%j) is %j", (error, line) => expect(errorLine(error)).toBe(line));

  it("joins the time of day and the extra that are present", () => {
    const at = "2026-03-04T15:07:00";
    expect(metaLine(at, "EUR")).toBe(`${timeOfDay(at)} · EUR`);
    expect(timeOfDay(at)).toMatch(/07/);
    expect([timeOfDay("not a time"), metaLine("not a time", "EUR"), metaLine(undefined)]).toEqual([undefined, "EUR", ""]);
  });
});
