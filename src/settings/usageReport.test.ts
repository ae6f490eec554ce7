import { afterEach, describe, expect, it } from "vitest";
import { dayBars, formatCost, formatDay, hasBreakdown, shortModel, wholeDollars } from "./usageReport";

describe("formatCost", () => {
  it.each([
    [0, "$0.0000"],
    [0.004, "$0.0040"],
    [0.01, "$0.01"],
    [12.5, "$12.50"],
    [1234.567, "$1234.57"],
  ])("%d reads %s", (cost, text) => {
    expect(formatCost(cost)).toBe(text);
  });
});

describe("formatDay", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each(["Pacific/Honolulu", "Pacific/Kiritimati", "UTC"])("keeps the text's calendar day in %s", (tz) => {
    process.env.TZ = tz;
    expect(formatDay("2026-03-05", "en-US")).toBe("Mar 5");
    expect(formatDay("2026-03-05T23:30:00-10:00", "en-GB")).toBe("5 Mar");
  });

  it("leaves other texts as they are", () => {
    expect(formatDay("yesterday")).toBe("yesterday");
    expect(formatDay("")).toBe("");
  });
});

describe("report shape", () => {
  it.each([
    [{}, false],
    [{ byDay: [{ date: "2026-03-05", cost: 1 }] }, false],
    [{ byDay: [{ date: "2026-03-05", cost: 1 }, { date: "2026-03-06", cost: 1 }] }, true],
    [{ byScene: [], byUser: [], byProvider: [], byModel: [] }, false],
    [{ byModel: [{ model: "x", cost: 0 }] }, true],
  ])("%j has a breakdown: %s", (report, expected) => {
    expect(hasBreakdown(report)).toBe(expected);
  });

  it("bars the first 14 days against the highest, never under 2 %", () => {
    const days = Array.from({ length: 20 }, (_, i) => ({ date: `2026-03-${String(i + 1).padStart(2, "0")}`, cost: i === 3 ? 8 : i === 4 ? 2 : 0 }));
    const bars = dayBars(days);
    expect(bars).toHaveLength(14);
    expect(bars[3].percent).toBe(100);
    expect(bars[4].percent).toBe(25);
    expect(bars[0].percent).toBe(2);
    expect(dayBars(days.slice(0, 14).map((d) => ({ ...d, cost: 0 }))).every((b) => b.percent === 2)).toBe(true);
  });

  it("shortens names and totals", () => {
    expect(shortModel("openai/gpt/mini-2")).toBe("mini-2");
    expect(shortModel("plain")).toBe("plain");
    expect(wholeDollars(1234.5)).toBe("$1,235");
  });
});
