import { describe, expect, it } from "vitest";
import { diffLineText, lineDiff, type DiffOp } from "./lineDiff";

const lines = (n: number, change?: (i: number) => string) =>
  Array.from({ length: n }, (_, i) => (change ? change(i + 1) : `line ${i + 1}`)).join("\n");
const shown = (ops: DiffOp[]) => ops.map((op) => `${op.kind === "same" ? " " : op.kind === "add" ? "+" : "-"}${op.text}`);

describe("lineDiff", () => {
  it("shows a changed middle line with two lines of context around it", () => {
    const before = lines(20);
    const after = lines(20, (i) => (i === 10 ? "line ten" : `line ${i}`));
    const result = lineDiff(before, after);
    expect(result.hunks).toHaveLength(1);
    expect(result.hunks[0].skipped).toBe(7);
    expect(shown(result.hunks[0].lines)).toEqual([" line 8", " line 9", "-line 10", "+line ten", " line 11", " line 12"]);
    expect(result.trailing).toBe(8);
  });

  it.each([
    [5, 1],
    [6, 2],
  ])("keeps changes %i lines apart in %i hunk(s)", (gap, hunks) => {
    const after = lines(30, (i) => (i === 5 || i === 5 + gap ? `changed ${i}` : `line ${i}`));
    expect(lineDiff(lines(30), after).hunks).toHaveLength(hunks);
  });

  it.each([
    ["a new text against an empty one", "", "a\nb", ["-", "+a", "+b"], 0],
    ["two empty texts", "", "", [], 0],
    ["an absent side counting as empty", undefined, "a", ["-", "+a"], 0],
    ["a final line feed added", "a\nb", "a\nb\n", [" a", " b", "+"], 0],
    ["a repeated line losing one copy", "a\na", "a", [" a", "-a"], 0],
    ["one line replaced in the middle", "a\nb\nc", "a\nx\nc", [" a", "-b", "+x", " c"], 0],
  ])("diffs %s", (_, before, after, expected, trailing) => {
    const result = lineDiff(before, after);
    expect(result.hunks.flatMap((hunk) => shown(hunk.lines))).toEqual(expected);
    expect(result.hunks[0]?.skipped ?? 0).toBe(0);
    expect(result.trailing).toBe(trailing);
  });

  it("keeps a carriage return in its line, so CRLF against LF differs on every line", () => {
    expect(lineDiff("a\r\nb\r\n", "a\r\nb\r\n").hunks).toEqual([]);
    const result = lineDiff("a\nb", "a\r\nb\r");
    expect(shown(result.hunks[0].lines)).toEqual(["-a", "-b", "+a\r", "+b\r"]);
  });

  it("deletes before it adds on a tie", () => {
    expect(shown(lineDiff("x\nb", "y\nb").hunks[0].lines)).toEqual(["-x", "+y", " b"]);
  });

  it("aligns up to the table limit and gives up past it", () => {
    const old = (n: number) => Array.from({ length: n }, (_, i) => `o${i}`).join("\n");
    // The sides share one line: aligned it is kept, unaligned every old line is removed.
    const right = `${lines(500)}\nshared\n${lines(499)}`;
    const removed = (oldLines: number) =>
      lineDiff(`${old(oldLines - 1250)}\nshared\n${old(1249)}`, right, 0)
        .hunks.flatMap((hunk) => hunk.lines)
        .filter((op) => op.kind === "del").length;
    expect(removed(2_500)).toBe(2_499);
    expect(removed(2_501)).toBe(2_501);
  });

  it("handles one 2 MB line changed", () => {
    const big = "x".repeat(2_000_000);
    const result = lineDiff(big, `${big}y`);
    expect(result.hunks[0].lines.map((op) => op.kind)).toEqual(["del", "add"]);
  });
});

describe("diffLineText", () => {
  it.each([
    [{ kind: "del", text: "old" }, "\u2212 old"],
    [{ kind: "add", text: "" }, "+  "],
    [{ kind: "same", text: "ends in\r" }, "  ends in␍"],
    [{ kind: "add", text: "y".repeat(2_005) }, `+ ${"y".repeat(2_000)}… 5 more characters`],
  ] as const)("draws %j as %j", (op, text) => {
    expect(diffLineText(op)).toBe(text);
  });
});
