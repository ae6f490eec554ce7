import { describe, expect, it } from "vitest";
import { cardProseFields, htmlProseField, isPlaceholder, mediaKind, proseFields, showPlaceholders } from "./prose";

describe("proseFields", () => {
  it("keeps formatted texts that are not blank and long or multi-line plain ones, skipping plain twins", () => {
    const input = { html: "<p>Hi</p>", plain: "Hi", short: "ok", long: "x".repeat(81), lines: "a\nb", blank: " ", n: 3 };
    const formats = { html: { media: "Text/HTML; charset=utf-8" }, plain: { media: "text/plain", textOf: "html" }, blank: { media: "text/markdown" } };
    expect(proseFields(input, formats)).toEqual([
      { key: "html", text: "<p>Hi</p>", media: "html" },
      { key: "long", text: "x".repeat(81), media: "plain" },
      { key: "lines", text: "a\nb", media: "plain" },
    ]);
    expect(htmlProseField(input, formats)?.key).toBe("html");
  });

  it("keeps every listed card key, short or blank, unless its twin shows instead", () => {
    const formats = { body: { media: "text/html" }, text: { textOf: "body" } };
    expect(cardProseFields({ subject: "", body: "", text: "plain twin" }, ["subject", "body", "text"], formats)).toEqual([
      { key: "subject", text: "", media: "plain" },
      { key: "text", text: "plain twin", media: "plain" },
    ]);
    expect(cardProseFields({ body: "<b>rich</b>", text: "rich" }, ["body", "text"], formats)).toEqual([
      { key: "body", text: "<b>rich</b>", media: "html" },
    ]);
  });

  it("reads media types by their main part only", () => {
    expect([mediaKind({ media: " text/markdown ;x=1" }), mediaKind({}), mediaKind(undefined), mediaKind({ media: "text/csv" })]).toEqual([
      "markdown",
      "plain",
      "plain",
      "plain",
    ]);
  });
});

describe("plan references", () => {
  it.each([
    ["$amount", true],
    ["  ${ steps.quote.total }  ", true],
    ["$items[0].name", true],
    ["pay $amount now", false],
    ["${a} ${b}", false],
    ["$", false],
    [12, false],
  ])("isPlaceholder(%j) is %s", (value, expected) => expect(isPlaceholder(value)).toBe(expected));

  it.each([
    ["Total: ${steps.quote.total} EUR", "Total: ⟨total⟩ EUR"],
    ["${ step1.output.amount }", "⟨amount⟩"],
    ["$step1.output.amount", "⟨amount⟩"],
    ["costs $5 today", "costs $5 today"],
  ])("showPlaceholders(%j) is %j", (text, shown) => expect(showPlaceholders(text)).toBe(shown));
});
