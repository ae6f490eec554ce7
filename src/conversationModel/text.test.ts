import { describe, expect, it } from "vitest";
import type { ChatMessage } from "./records";
import { countPeople, lastParagraph, linkifyText, type TextRun } from "./text";

const t = (value: string): TextRun => ({ type: "text", value });
const l = (url: string): TextRun => ({ type: "link", url });

describe("linkifyText", () => {
  it.each<[string, string, TextRun[]]>([
    ["empty text gives no runs", "", []],
    ["text without an address is one run", "no links here", [t("no links here")]],
    ["an address alone", "https://a.example/x", [l("https://a.example/x")]],
    ["the scheme in any case", "see HTTP://A.example/b now", [t("see "), l("HTTP://A.example/b"), t(" now")]],
    ["sentence punctuation is cut off and kept as text", "go to https://a.example/x?!.", [t("go to "), l("https://a.example/x"), t("?!.")]],
    ["quotes and backquotes around an address", '"https://a.example/x"', [t('"'), l("https://a.example/x"), t('"')]],
    ["a closing parenthesis that the address does not open", "(see https://a.example/x)", [t("(see "), l("https://a.example/x"), t(")")]],
    ["balanced parentheses stay in the address", "https://w.example/A_(b)", [l("https://w.example/A_(b)")]],
    ["punctuation and brackets are cut in turns", "(https://a.example/x).", [t("("), l("https://a.example/x"), t(").")]],
    ["square and curly brackets", "[https://a.example/]} x", [t("["), l("https://a.example/"), t("]} x")]],
    ["angle brackets end the address", "<https://a.example/x>", [t("<"), l("https://a.example/x"), t(">")]],
    ["two addresses with text between", "https://a.example and http://b.example/", [l("https://a.example"), t(" and "), l("http://b.example/")]],
    ["a scheme with nothing after it stays text", "https:// is a scheme", [t("https:// is a scheme")]],
    ["a host that starts with a dot stays text", "x https://.a.example y", [t("x https://.a.example y")]],
    ["one character after the scheme is not an address", "https://a.", [t("https://a.")]],
    ["other schemes are not links", "mailto:a@b.example ftp://c.example", [t("mailto:a@b.example ftp://c.example")]],
  ])("%s", (_name, text, runs) => {
    expect(linkifyText(text)).toEqual(runs);
  });
});

describe("lastParagraph", () => {
  it.each([
    ["empty", "", ""],
    ["only blank lines", "\n  \n\n", ""],
    ["one paragraph with its white space collapsed", "  first\tline\nsecond  ", "first line second"],
    ["the last of several, a line with spaces counts as blank", "one\n\ntwo\n   \nthree\nfour", "three four"],
    ["trailing blank paragraphs are dropped", "one\n\ntwo\n\n \n", "two"],
    ["windows line ends", "one\r\n\r\ntwo\r\n", "two"],
  ])("%s", (_name, text, expected) => {
    expect(lastParagraph(text)).toBe(expected);
  });
});

describe("countPeople", () => {
  const user = (id: string, userId?: string): ChatMessage => ({
    id,
    role: "user",
    parts: [],
    ...(userId === undefined ? {} : { author: { kind: "human", userId } }),
  });
  it.each<[string, ChatMessage[], number]>([
    ["no messages", [], 0],
    ["one person writing twice", [user("1", "u1"), user("2", "u1")], 1],
    ["two people", [user("1", "u1"), user("2", "u2"), user("3", "u1")], 2],
    ["messages without an author id do not count", [user("1"), user("2", "u1")], 1],
    [
      "assistant authors do not count",
      [user("1", "u1"), { id: "2", role: "assistant", parts: [], author: { kind: "agent", userId: "u9" } }],
      1,
    ],
  ])("%s", (_name, messages, expected) => {
    expect(countPeople(messages)).toBe(expected);
  });
});
