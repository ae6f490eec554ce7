import { describe, expect, it } from "vitest";
import {
  addressName,
  addressNamesText,
  firstLine,
  htmlToText,
  initialOf,
  rowCountOf,
  sameThread,
  shortMailDate,
  splitAddresses,
  splitQuoted,
  subjectKey,
} from "./mail";

describe("addresses", () => {
  it.each([
    ['"Lovelace, Ada" <ada@x.test>', "Lovelace, Ada"],
    ["Bob <bob@x.test>", "Bob"],
    ["<d@x.test>", "d@x.test"],
    ["  e@x.test ", "e@x.test"],
  ])("addressName(%j) is %j", (address, name) => expect(addressName(address)).toBe(name));

  it("splits lists only at commas outside quotes", () => {
    expect(splitAddresses('"Lovelace, Ada" <ada@x.test>, , bob@x.test')).toEqual(['"Lovelace, Ada" <ada@x.test>', " bob@x.test"]);
    expect(addressNamesText('"Lovelace, Ada" <ada@x.test>, bob@x.test')).toBe("Lovelace, Ada, bob@x.test");
  });
});

describe("subjects and threads", () => {
  it("reads one thread across reply and forward prefixes in several languages", () => {
    expect(subjectKey(" RE: Fwd:AW : Invoice ")).toBe("invoice");
    expect(sameThread([{ subject: "Invoice" }, { subject: "WG: invoice" }])).toBe(true);
    expect(sameThread([{ subject: "Invoice" }, { subject: "Receipt" }])).toBe(false);
    expect(sameThread([])).toBe(false);
  });
});

describe("splitQuoted", () => {
  it.each([
    ["a reply above an On … wrote: line", "Thanks!\n\nOn Mon, Ada wrote:\n> hi", { own: "Thanks!", quoted: "On Mon, Ada wrote:\n> hi" }],
    ["a German header", "Danke\nAm 3. März schrieb Ada:\n> x", { own: "Danke", quoted: "Am 3. März schrieb Ada:\n> x" }],
    ["an original-message rule in any case", "Ok\n----- ORIGINAL MESSAGE -----\nold", { own: "Ok", quoted: "----- ORIGINAL MESSAGE -----\nold" }],
    ["a From block with a header below", "See below\nFrom: Ada\nSent: Monday\nhi", { own: "See below", quoted: "From: Ada\nSent: Monday\nhi" }],
    ["a From line with no header below", "From: the team\nwe ship today", { own: "From: the team\nwe ship today", quoted: "" }],
    ["a body that begins quoted stays whole", "> quoted first\nmine", { own: "> quoted first\nmine", quoted: "" }],
  ])("%s", (_, body, parts) => expect(splitQuoted(body)).toEqual(parts));
});

describe("small helpers", () => {
  it.each([
    [{ data: { rowCount: 4 }, rowCount: 9 }, 4],
    [{ rowCount: 9 }, 9],
    [{ content: '{"rowsAffected":[2,1]}' }, 2],
    [{ content: "not json" }, undefined],
    ["text", undefined],
  ])("rowCountOf(%j) is %s", (output, count) => expect(rowCountOf(output)).toBe(count));

  it("reads texts the way lists and faces show them", () => {
    expect(firstLine(`  ${"x".repeat(250)}\nsecond`)).toBe(`${"x".repeat(199)}…`);
    expect([initialOf("  élan"), initialOf("42 things"), initialOf("—")]).toEqual(["É", "4", "?"]);
    expect(htmlToText("<h1>Title</h1><p>One<br>two</p><ul><li>a</li><li>b</li></ul><img src=x onerror=alert(1)>")).toBe(
      "Title One two a b",
    );
    expect(htmlToText("3 > 2 and no tags")).toBe("3 > 2 and no tags");
  });

  it("dates a mail by time today, by day this year, with the year before", () => {
    const now = new Date(2026, 5, 10, 18, 0);
    expect(shortMailDate(new Date(2026, 5, 10, 9, 5), now)).toMatch(/9.05/);
    expect(shortMailDate(new Date(2026, 0, 2), now)).not.toMatch(/2026/);
    expect(shortMailDate(new Date(2025, 0, 2), now)).toMatch(/2025/);
    expect([shortMailDate("nonsense", now), shortMailDate(undefined, now)]).toEqual(["", ""]);
  });
});
