import { describe, expect, it } from "vitest";
import { activityLine, sceneCountLine, timeUntil } from "./sceneLines";

describe("timeUntil", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  const at = (seconds: number) => new Date(now + seconds * 1000).toISOString();
  it.each([
    [-5, "now"],
    [0, "now"],
    [0.9, "now"],
    [1, "in 1s"],
    [119, "in 119s"],
    [120, "in 2m"],
    [3599, "in 59m"],
    [3600, "in 1h 0m"],
    [3600 * 23 + 59 * 60, "in 23h 59m"],
    [86_400, "in 1d 0h"],
    [86_400 * 3 + 3600 * 5 + 59, "in 3d 5h"],
  ])("%s seconds ahead reads %s", (seconds, text) => {
    expect(timeUntil(at(seconds), now)).toBe(text);
  });

  it("reads an unreadable date as now", () => {
    expect(timeUntil("soon", now)).toBe("now");
  });
});

describe("activity lines", () => {
  const age = (text: string) => () => text;
  it.each([
    [null, "5m", "nothing yet"],
    ["2026-03-01T11:55:00Z", "", "nothing yet"],
    ["2026-03-01T11:55:00Z", "5m", "active 5m ago"],
    ["2026-03-01T11:59:40Z", "20s", "active 20s ago"],
    ["2026-02-01T11:00:00Z", "Feb 1", "active Feb 1"],
  ])("last activity %s, age %j", (last, text, line) => {
    expect(activityLine({ last_activity_at: last }, age(text))).toBe(line);
  });

  it("names the scenes inside before the activity", () => {
    expect(sceneCountLine({ last_activity_at: "x" }, 1, age("2h"))).toBe("1 scene inside · active 2h ago");
    expect(sceneCountLine({ last_activity_at: null }, 3, age("2h"))).toBe("3 scenes inside · nothing yet");
    expect(sceneCountLine({ last_activity_at: "x" }, 0, age("2h"))).toBe("active 2h ago");
  });
});
