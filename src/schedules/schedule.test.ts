import { describe, expect, it } from "vitest";
import { DEFAULT_DRAFT, draftFromSchedule, scheduleFromDraft, scheduleLabel, scheduleShortLabel, type ScheduleDraft } from "./schedule";

const draft = (change: Partial<ScheduleDraft>): ScheduleDraft => ({ ...DEFAULT_DRAFT, ...change });

describe("scheduleFromDraft", () => {
  it.each([
    ["daily at 09:30 in the browser's zone", draft({ preset: "daily", hour: 9, minute: 30 }), { cron: "TZ=Europe/Berlin 30 9 * * *" }],
    ["weekly on Sunday at 07:05", draft({ preset: "weekly", weekday: 0, hour: 7, minute: 5 }), { cron: "TZ=Europe/Berlin 5 7 * * 0" }],
    ["monthly on the 28th, stored zone wins", draft({ preset: "monthly", dayOfMonth: 28, hour: 0, minute: 0, timezone: "Asia/Tokyo" }), { cron: "TZ=Asia/Tokyo 0 0 28 * *" }],
    ["interval", draft({ preset: "interval", intervalSeconds: 900 }), { interval_seconds: 900 }],
    ["custom without a zone is sent as typed", draft({ preset: "custom", customCron: "0 9 * * 1-5" }), { cron: "0 9 * * 1-5" }],
    ["custom with a zone gets the prefix", draft({ preset: "custom", customCron: "0 9 * * 1-5", timezone: "UTC" }), { cron: "TZ=UTC 0 9 * * 1-5" }],
    ["custom that already names a zone", draft({ preset: "custom", customCron: " TZ=Asia/Tokyo 0 9 * * *", timezone: "UTC" }), { cron: " TZ=Asia/Tokyo 0 9 * * *" }],
  ])("%s", (_name, value, schedule) => {
    expect(scheduleFromDraft(value, "Europe/Berlin")).toEqual(schedule);
  });
});

describe("draftFromSchedule", () => {
  it.each([
    ["nothing: the defaults", {}, {}],
    ["interval", { interval_seconds: 2700, cron: "0 9 * * *" }, { preset: "interval", intervalSeconds: 2700 }],
    ["daily with its zone", { cron: "TZ=Europe/Berlin 30 9 * * *" }, { preset: "daily", hour: 9, minute: 30, timezone: "Europe/Berlin", customCron: "30 9 * * *" }],
    ["weekly", { cron: "15 18 * * 5" }, { preset: "weekly", weekday: 5, hour: 18, minute: 15, customCron: "15 18 * * 5" }],
    ["monthly", { cron: "0 8 21 * *" }, { preset: "monthly", dayOfMonth: 21, hour: 8, minute: 0, customCron: "0 8 21 * *" }],
    ["weekday range stays custom", { cron: "0 9 * * 1-5" }, { preset: "custom", customCron: "0 9 * * 1-5" }],
    ["weekday list stays custom", { cron: "TZ=UTC 0 9 * * 0,6" }, { preset: "custom", customCron: "0 9 * * 0,6", timezone: "UTC" }],
    ["day-of-month step stays custom", { cron: "0 9 */2 * *" }, { preset: "custom", customCron: "0 9 */2 * *" }],
    ["a day past the picker's 28 stays custom", { cron: "0 9 31 * *" }, { preset: "custom", customCron: "0 9 31 * *" }],
    ["a weekday beside a day of month stays custom", { cron: "0 9 1 * 1" }, { preset: "custom", customCron: "0 9 1 * 1" }],
    ["a set month stays custom", { cron: "0 9 * 6 *" }, { preset: "custom", customCron: "0 9 * 6 *" }],
    ["an hour step stays custom", { cron: "0 */2 * * *" }, { preset: "custom", customCron: "0 */2 * * *" }],
    ["an hour step beside a weekday stays custom", { cron: "0 */2 * * 1" }, { preset: "custom", customCron: "0 */2 * * 1" }],
    ["not five fields", { cron: "@daily" }, { preset: "custom", customCron: "@daily" }],
  ])("%s", (_name, schedule, change) => {
    expect(draftFromSchedule(schedule)).toEqual(draft(change as Partial<ScheduleDraft>));
  });

  it("gives back the same expression for every preset it opens", () => {
    for (const cron of ["TZ=Europe/Berlin 30 9 * * *", "TZ=UTC 5 7 * * 0", "TZ=Asia/Tokyo 0 0 28 * *", "0 9 * * 1-5", "TZ=UTC 0 9 * 6 1"]) {
      expect(scheduleFromDraft(draftFromSchedule({ cron }), "Europe/Berlin").cron).toBe(cron);
    }
  });
});

describe("labels", () => {
  it.each([
    ["*/15 * * * *", "Every 15 min", "Cron"],
    ["0 * * * *", "Hourly", "Cron"],
    ["0 */2 * * *", "Every 2 hours", "Daily"],
    ["0 */1 * * *", "Every 1 hour", "Daily"],
    ["TZ=Europe/Berlin 30 9 * * *", "Daily at 9:30 AM", "Daily"],
    ["0 9 * * 1-5", "Weekdays at 9 AM", "Weekly"],
    ["30 14 * * 6,0", "Weekends at 2:30 PM", "Weekly"],
    ["5 14 * * 0,6", "Weekends at 2:05 PM", "Weekly"],
    ["0 0 * * 3", "Wed at 12 AM", "Wed"],
    ["0 12 * * 9", "9 at 12 PM", "Weekly"],
    ["0 9 * * 1", "Mon at 9 AM", "Mon"],
    ["0 8 21 * *", "Monthly on the 21st at 8 AM", "Day 21"],
    ["0 8 2 * *", "Monthly on the 2nd at 8 AM", "Day 2"],
    ["0 8 23 * *", "Monthly on the 23rd at 8 AM", "Day 23"],
    ["0 8 11 * *", "Monthly on the 11th at 8 AM", "Day 11"],
    ["0 9 1 * *", "Monthly on the 1st at 9 AM", "Day 1"],
    ["0 9 * * *", "Daily at 9 AM", "Daily"],
    ["*/5 * * * *", "Every 5 min", "Cron"],
    ["0 9 * 6 *", "0 9 * 6 *", "Cron"],
    ["TZ=UTC 0 9 * 6 1", "0 9 * 6 1", "Cron"],
    ["0 9 * * 1,3", "0 9 * * 1,3", "Weekly"],
    ["TZ=UTC 0 9 * *", "TZ=UTC 0 9 * *", "Cron"],
  ])("%s reads %s, chip %s", (cron, long, short) => {
    expect(scheduleLabel({ cron })).toBe(long);
    expect(scheduleShortLabel({ cron })).toBe(short);
  });

  it.each([
    [90, "Every 2 min", "Every 2m"],
    [2700, "Every 45 min", "Every 45m"],
    [3600, "Every 1 hour", "Every 1h"],
    [5400, "Every 2 hours", "Every 2h"],
    [7200, "Every 2 hours", "Every 2h"],
    [86_400, "Every 1 day", "Every 1d"],
    [259_200, "Every 3 days", "Every 3d"],
  ])("an interval of %i seconds reads %s, chip %s", (seconds, long, short) => {
    expect(scheduleLabel({ interval_seconds: seconds })).toBe(long);
    expect(scheduleShortLabel({ interval_seconds: seconds })).toBe(short);
  });

  it("without an expression or interval both read Scheduled", () => {
    expect(scheduleLabel({})).toBe("Scheduled");
    expect(scheduleShortLabel({ cron: null, interval_seconds: null })).toBe("Scheduled");
  });
});
