import { expect, it } from "vitest";
import { windowTitleFrom } from "./windowTitle";

it.each([
  ["repeats and empty parts are skipped", ["Plan", "Plan", null, "World"], "Plan · World"],
  ["white space is folded", ["  Big \n plan ", "\t"], "Big plan"],
  ["no parts", [], ""],
  ["only empty parts", [null, " "], ""],
  ["a long part is cut at 59 characters", ["a".repeat(70)], `${"a".repeat(59)}…`],
  ["trailing space before the cut goes", [`${"a".repeat(58)} bcd${"e".repeat(10)}`], `${"a".repeat(58)}…`],
  ["exactly 60 stays", ["b".repeat(60)], "b".repeat(60)],
])("%s", (_name, parts, title) => {
  expect(windowTitleFrom(parts)).toBe(title);
});
