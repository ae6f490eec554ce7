import { describe, expect, it } from "vitest";
import type { ToolCall } from "./records";
import {
  buildActivitySentence,
  changeWords,
  failureSentence,
  inputGist,
  isNameableStep,
  isPlainName,
  sentencePieces,
  sentenceText,
  threadTitle,
  type ToolWords,
} from "./activity";

let next = 0;
function call(fields: Partial<ToolCall> & { words?: ToolWords }): ToolCall {
  next += 1;
  return { id: `c${next}`, name: "tool", input: {}, status: "completed", ...fields };
}
const labelOf = (c: ToolCall) => c.title ?? c.name;
const text = (calls: ToolCall[], titleOf?: (c: ToolCall) => string | undefined) => {
  const sentence = buildActivitySentence(calls, labelOf, titleOf);
  return sentence && sentenceText(sentence);
};
const fileWords: ToolWords = { doing: "Reading", did: "Read", one: "a file", many: "files", named: "path" };
const readCell = (name: string) =>
  call({ name: "read_cell", effect: "read", preview: { type: "list", data: { type: "list" }, assetRef: { type: "note", name } } });

describe("buildActivitySentence", () => {
  it.each([
    ["two named reads join with and", [readCell("Plan"), readCell("Budget")], "Read Plan and Budget"],
    [
      "a running read without verbs of its own reads as Reading",
      [call({ name: "read", effect: "read", status: "running", words: { one: "a file", named: "path" }, input: { path: "./docs/plan.md" } })],
      "Reading plan.md",
    ],
    [
      "a running call without words gives its label and gist, no verb",
      [call({ name: "search_web", status: "running", input: { q: "cheap flights" } })],
      "search_web cheap flights",
    ],
    [
      "while something runs, finished calls that name nothing drop out",
      [call({ name: "ping", input: { url: "https://www.example.org/x" } }), readCell("Plan"), call({ name: "send", status: "running" })],
      "Read Plan, send",
    ],
    [
      "once all is done they come back",
      [call({ name: "ping", input: { url: "https://www.example.org/x" } }), readCell("Plan")],
      "ping example.org, read Plan",
    ],
    [
      "a later clause's verb is lower case and turns to doing while one of it runs",
      [
        readCell("Plan"),
        call({ name: "write", words: { doing: "Writing", did: "Wrote", one: "a note" }, status: "running" }),
        call({ name: "write", words: { doing: "Writing", did: "Wrote", one: "a note" }, cell: { id: "ast_1x", name: "Notes" } }),
      ],
      "Read Plan, writing a note and Notes",
    ],
    ["a plan step title stands without verb", [call({ name: "fetch", status: "running" })], "Fetch the quote"],
  ])("%s", (_, calls, expected) => {
    expect(text(calls, (c) => (c.name === "fetch" ? "Fetch the quote" : undefined))).toBe(expected);
  });

  it("gathers nine calls of one tool, but keeps seven apart unless they all say the same one", () => {
    const files = (n: number, same: boolean) =>
      Array.from({ length: n }, (_, i) => call({ name: "read_file", words: fileWords, input: same ? {} : { path: `/d/f${i}.md` } }));
    expect(text(files(9, false))).toBe("Read 9 files");
    expect(text(files(7, true))).toBe("Read 7 files");
    expect(text(files(7, false))).toBe("Read f0.md, f1.md, f2.md, f3.md, f4.md, f5.md and f6.md");
    expect(text(Array.from({ length: 8 }, () => call({ name: "ping", status: "running" })))).toBe("ping · 8 times");
  });

  it("cuts a long thing to 25 characters and an ellipsis", () => {
    const long = call({ name: "read_file", words: fileWords, input: { path: `/d/${"x".repeat(37)}.md` } });
    expect(text([long])).toBe(`Read ${"x".repeat(25)}…`);
  });

  it("keeps the first thing whatever the budget, counts what no longer fits, and gives the last more room", () => {
    const named = (name: string) => call({ name: `t${name}`, words: fileWords, input: { path: `/d/${name}` } });
    const twenty = (c: string) => `${c.repeat(16)}.txt`;
    // Each costs 22: three fit in 72; a fourth fits only as the last, with its 16 extra.
    expect(text([named(twenty("a")), named(twenty("b")), named(twenty("c")), named(twenty("d"))])).toBe(
      `Read ${twenty("a")}, ${twenty("b")}, ${twenty("c")} and ${twenty("d")}`,
    );
    const five = ["a", "b", "c", "d", "e"].map((c) => named(twenty(c)));
    const sentence = buildActivitySentence(five, labelOf)!;
    expect(sentenceText(sentence)).toBe(`Read ${twenty("a")}, ${twenty("b")}, ${twenty("c")} and 2 more`);
    expect(sentence.clauses[0].more).toBe(2);
    expect(sentenceText(buildActivitySentence([named(twenty("a"))], labelOf, undefined, 5)!)).toBe(`Read ${twenty("a")}`);
  });

  it("marks out and named things in its pieces", () => {
    const sentence = buildActivitySentence(
      [readCell("Plan"), call({ name: "read_cell", effect: "read", status: "running", words: { one: "a thing" } })],
      labelOf,
    )!;
    expect(sentencePieces(sentence)).toEqual([
      "Reading ",
      { text: "Plan", out: false, named: true },
      " and ",
      { text: "a thing", out: true, named: false },
    ]);
  });

  it("has no sentence without a call that counts", () => {
    expect(buildActivitySentence([call({ status: "failed" }), call({ status: "rejected" })], labelOf)).toBeUndefined();
  });
});

describe("failureSentence and changeWords", () => {
  it.each([
    ["a plan-step title", call({ name: "fetch", status: "failed" }), "Fetch the quote failed"],
    ["no words: the label and gist", call({ name: "send_mail", status: "failed", input: { to: "ada@x.test" } }), "send_mail ada@x.test failed"],
    [
      "words with doing",
      call({ name: "upload", status: "failed", words: { doing: "Uploading", did: "Uploaded", one: "a file" } }),
      "Uploading a file failed",
    ],
    ["words without doing", call({ name: "open", status: "failed", words: { one: "the page" } }), "Couldn't read the page"],
  ])("%s", (_, failed, line) => {
    expect(failureSentence(failed, labelOf, (c) => (c.name === "fetch" ? "Fetch the quote" : undefined))).toBe(line);
  });

  it("names a change by its verb and result, or by label and gist", () => {
    expect(changeWords(call({ name: "update_cell", words: { doing: "Updating", did: "Updated", one: "a cell" }, cell: { id: "ast_12345", name: "Budget" } }), labelOf)).toEqual({
      did: "Updated",
      thing: "Budget",
    });
    expect(changeWords(call({ name: "rename", input: { title: "Q3 plan" } }), labelOf)).toEqual({ did: "rename", thing: "Q3 plan" });
  });

  it.each([
    ["no verb", call({ name: "x" }), false],
    ["a read with words", call({ effect: "read", words: { one: "a file" } }), true],
    ["a write naming a cell", call({ words: { doing: "Writing", did: "Wrote", where: "x" }, cell: { id: "ast_9z9z9", name: "Notes" } }), true],
    ["a write naming nothing", call({ words: { doing: "Writing", did: "Wrote" }, cell: { id: "ast_9z9z9", name: "ast_9z9z9" } }), false],
  ])("isNameableStep: %s", (_, step, nameable) => expect(isNameableStep(step)).toBe(nameable));
});

describe("inputGist and isPlainName", () => {
  it.each([
    ["skips a cell id, a SQL query and a multi-line value", { name: "ast_a1b2c3", query: "SELECT * FROM t", title: "a\nb", note: "Quarterly plan" }, "Quarterly plan"],
    ["prefers the named keys over the input's order", { other: "first value", path: "/tmp/x.md" }, "/tmp/x.md"],
    ["cuts above 60 characters", { name: `${"word ".repeat(15)}` }, `${"word ".repeat(12).trimEnd()}…`],
    ["is empty when nothing qualifies", { id: "9f8e7d6c5b", ref: "$step.out", html: "<p>x</p>", n: 4 }, ""],
  ])("%s", (_, input, gist) => expect(inputGist(input)).toBe(gist));

  it.each([
    ["Budget 2026", true],
    ["order-12345678", false],
    ["⟨total⟩", false],
    ["with recursive t as", false],
    ["x".repeat(201), false],
    ["   ", false],
  ])("isPlainName(%j) is %s", (value, plain) => expect(isPlainName(value)).toBe(plain));
});

describe("threadTitle", () => {
  it.each([
    ["one thread by its last subject", [{ subject: "Invoice" }, { subject: "Re: Invoice" }], "Re: Invoice"],
    ["a single message without subject", [{ body: "hi" }], ""],
    ["messages of several threads", [{ subject: "A" }, { subject: "B" }], "2 messages"],
  ])("%s", (_, messages, title) => expect(threadTitle(messages)).toBe(title));
});
