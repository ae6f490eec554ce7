import { describe, expect, it } from "vitest";
import { MARKS, personMark } from "./personMark";

// The hue each place's recipe gives, worked out here the long way with exact integers.
function expectedHue(seed: string, start: number, wrap: "circle" | "word"): number {
  let hue = BigInt(start);
  for (let at = 0; at < seed.length; at += 1) {
    hue = hue * 31n + BigInt(seed.charCodeAt(at));
    hue = wrap === "circle" ? hue % 360n : hue % 2n ** 32n;
  }
  return Number(hue % 360n);
}

describe("personMark", () => {
  const longSeed = "usr_0123456789abcdefghij".repeat(4);

  it.each([
    ["account", 7, "word", "38% 30%"],
    ["member", 7, "word", "38% 28%"],
    ["face", 0, "circle", "38% 34%"],
    ["move", 0, "circle", "30% 32%"],
    ["activity", 0, "circle", "42% 46%"],
    ["card", 0, "word", "38% 42%"],
  ] as const)("the %s disc starts its hue at %i, wraps as a %s and is drawn at %s", (place, start, wrap, tone) => {
    for (const seed of ["", "a", "ab", longSeed]) {
      const hue = expectedHue(seed, start, wrap);
      expect(personMark(MARKS[place], seed, "")).toMatchObject({ hue, color: `hsl(${hue} ${tone})` });
    }
  });

  it.each([
    ["account", "Ada Park", "AP"],
    ["account", "ada", "AD"],
    ["account", "  ", "?"],
    ["member", "  noor  haddad ", "NH"],
    ["member", "lee", "LE"],
    ["member", "", ""],
    ["face", "mary-jane watson", "MJ"],
    ["face", "lee.park@x.io", "LP"],
    ["face", "@x.io", "?"],
    ["move", "grace.hopper@navy.mil", "GH"],
    ["move", "prince", "P"],
    ["move", "", "?"],
    ["activity", "Ann Lee", "A"],
    ["activity", "bo", "B"],
    ["card", "ana maria-ruiz", "AR"],
    ["card", "  (bob) ", "B"],
    ["card", "—", ""],
  ] as const)("the %s initials of %j are %j", (place, name, initials) => {
    expect(personMark(MARKS[place], "seed", name).initials).toBe(initials);
  });
});
