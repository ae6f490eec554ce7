import { describe, expect, it } from "vitest";
import { countdownDelay, countdownText, runAge } from "./time";

const now = Date.parse("2026-06-15T12:00:00Z");
const inSeconds = (s: number) => now + s * 1000;

describe("schedule times", () => {
  it.each([
    [-5, "now"],
    [0, "now"],
    [0.9, "now"],
    [45, "in 45s"],
    [119, "in 119s"],
    [120, "in 2m"],
    [3599, "in 59m"],
    [3600 + 5 * 60 + 59, "in 1h 5m"],
    [86_399, "in 23h 59m"],
    [2 * 86_400 + 4 * 3600 + 59, "in 2d 4h"],
  ])("countdown to %s s reads %s", (seconds, text) => {
    expect(countdownText(inSeconds(seconds), now)).toBe(text);
  });

  it("counts down each second under 150 s, else each minute", () => {
    expect([120, 149.9, 150, 180].map((s) => countdownDelay(inSeconds(s), now))).toEqual([1000, 1000, 60_000, 60_000]);
  });

  it.each([
    [30, "just now"],
    [60, "1m ago"],
    [90 * 60, "1h ago"],
    [25 * 3600, "1d ago"],
  ])("a run started %s s ago reads %s", (seconds, text) => {
    expect(runAge(new Date(now - seconds * 1000).toISOString(), now)).toBe(text);
  });
});
