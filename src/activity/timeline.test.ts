import { describe, expect, it } from "vitest";
import {
  automationSummary,
  calendarDays,
  calendarLevel,
  cappedNews,
  dayAge,
  daySummary,
  daysAndWeeks,
  joinNames,
  mergeOlder,
  mondayOf,
  quietLine,
  relativeAgo,
  tallies,
  weekComparison,
  weekHighlights,
  weekSummary,
  type Timeline,
  type TimelineEntry,
} from "./timeline";

let serial = 0;
export function entry(over: Partial<TimelineEntry> = {}): TimelineEntry {
  serial += 1;
  return {
    id: `e${serial}`,
    day: "2026-12-17",
    at: `2026-12-17T10:${String(serial % 60).padStart(2, "0")}:00Z`,
    lane: "news",
    weight: 1,
    who: { personId: "p1", name: "Ann Lee", via: "hand" },
    did: "edited",
    cells: [{ id: "c1", name: "Budget", to: "v2", from: "v1" }],
    scene: { id: "s1", name: "Plans" },
    ...over,
  };
}

const timeline = (over: Partial<Timeline> = {}): Timeline => ({ from: "2026-12-04", to: "2026-12-17", entries: [], people: [], quiet: [], ...over });

describe("days and weeks", () => {
  it.each([
    // Across the European clock change on 29 March and the American one on 1 November.
    ["2026-03-29", "2026-03-30", 1],
    ["2026-03-23", "2026-03-30", 7],
    ["2026-10-31", "2026-11-02", 2],
  ])("the age of %s seen from %s is %i", (day, to, age) => {
    expect(dayAge(day, to)).toBe(age);
  });

  it.each([
    ["2026-03-29", "2026-03-23"],
    ["2026-03-30", "2026-03-30"],
    ["2026-11-01", "2026-10-26"],
    ["2026-01-01", "2025-12-29"],
  ])("the week of %s starts on Monday %s", (day, monday) => {
    expect(mondayOf(day)).toBe(monday);
  });

  it("puts days under a week old in day sections and older ones in their Monday's week, newest first", () => {
    const { days, weeks } = daysAndWeeks(
      timeline({
        entries: [entry({ day: "2026-12-10" }), entry({ day: "2026-12-11" }), entry({ day: "2026-12-17" }), entry({ day: "2026-12-06" })],
        quiet: [{ day: "2026-12-15", reruns: 3 }],
      }),
    );
    expect(days.map((d) => [d.day, d.age, d.entries.length, d.reruns])).toEqual([
      ["2026-12-17", 0, 1, 0],
      ["2026-12-15", 2, 0, 3],
      ["2026-12-11", 6, 1, 0],
    ]);
    expect(weeks.map((w) => [w.key, w.entries.length])).toEqual([
      ["2026-12-07", 1],
      ["2026-11-30", 1],
    ]);
    expect(weeks[0].label).toMatch(/^Week of /);
  });
});

describe("day sections", () => {
  it.each([
    [0, 5, 5, 2],
    [1, 5, 5, 2],
    [3, 5, 3, 4],
    [3, 2, 2, 5],
  ])("at age %i with perDay %i shows %i and cuts %i", (age, perDay, shownCount, cut) => {
    const news = Array.from({ length: 7 }, (_, i) => entry({ weight: i, at: `2026-12-17T0${i}:00:00Z` }));
    const { shown, cut: cutCount } = cappedNews([...news, entry({ lane: "automation" })], age, perDay);
    expect(shown).toHaveLength(shownCount);
    expect(cutCount).toBe(cut);
    // The weightiest are kept and then listed newest first.
    expect(shown.map((e) => e.weight)).toEqual(Array.from({ length: shownCount }, (_, i) => 6 - i));
  });

  it("sums up people, job runs and rows, leaving out empty parts", () => {
    const day = [
      entry({ who: { personId: "p1", name: "Ann Lee", via: "hand" } }),
      entry({ who: { personId: "p2", name: "bo_smith", via: "job" }, job: { id: "j", title: "T", runs: 3 } }),
      entry({ lane: "automation", who: { personId: null, name: "Tovrel", via: "data" }, rows: 1234, job: { id: "k" } }),
    ];
    expect(daySummary(day)).toBe(`Ann and bo made changes · 4 job runs · ${(1234).toLocaleString()} rows came in`);
    expect(daySummary([entry({ lane: "automation", who: { personId: null, name: "Tovrel", via: "schedule" } })])).toBe("");
  });

  it.each([
    [[], ""],
    [["A"], "A"],
    [["A", "B"], "A and B"],
    [["A", "B", "C"], "A, B and C"],
  ])("joins %j as %j", (names, joined) => {
    expect(joinNames(names)).toBe(joined);
  });

  it("sums automations by schedule and data, and counts scenes", () => {
    const scheduled = entry({ lane: "automation", who: { personId: null, name: "Tovrel", via: "schedule" }, job: { runs: 2 } });
    const data = entry({ lane: "automation", who: { personId: null, name: "Tovrel", via: "data" }, rows: 5, scene: { id: "s2", name: "B" } });
    expect(automationSummary([scheduled, data])).toBe("2 scheduled runs, 5 rows in across 2 scenes");
    expect(automationSummary([entry({ lane: "automation", who: { personId: null, name: "T", via: "job" } })])).toBe("1 update");
  });

  it("writes the quiet line from quiet saves and reruns", () => {
    expect(quietLine([entry({ lane: "quiet" })], 0)).toBe("Ann saved once with no visible change");
    expect(quietLine([entry({ lane: "quiet", times: 3 })], 1)).toBe(
      "Ann saved 3 times with no visible change · formulas re-ran 1 time with the same result",
    );
    expect(quietLine([], 0)).toBe("");
  });
});

describe("weeks", () => {
  it.each([
    [11, 10, " · about the same as the week before"],
    [12, 10, " · up from 10 the week before"],
    [8, 10, " · down from 10 the week before"],
    [1, 0, " · about the same as the week before"],
    [0, 0, ""],
  ])("compares %i with %i", (count, older, text) => {
    expect(weekComparison(count, older)).toBe(text);
  });

  it("leads with the count, adds credits and says when nobody did anything", () => {
    expect(weekSummary([entry({ credits: 0.4 })], null)).toBe("1 thing people did · under 1 credit");
    expect(weekSummary([entry({ lane: "automation" })], [entry()])).toBe("Nobody changed anything · about the same as the week before");
  });

  it("takes highlights of distinct actor and work, weightiest first", () => {
    const picks = weekHighlights([
      entry({ weight: 9, id: "a" }),
      entry({ weight: 8, id: "same-pair" }),
      entry({ weight: 7, id: "b", cells: [{ id: "c2", name: "Other" }] }),
      entry({ weight: 6, id: "c", job: { title: "Report" } }),
      entry({ weight: 5, id: "d", who: { personId: "p2", name: "Bo", via: "hand" } }),
    ]);
    expect(picks.map((e) => e.id)).toEqual(["a", "b", "c"]);
  });
});

describe("calendar", () => {
  it.each([
    [0, 8, 0],
    [1, 8, 1],
    [2, 8, 2],
    [7, 8, 4],
    [8, 8, 4],
    [1, 0, 4],
  ])("count %i of max %i is level %i", (count, max, level) => {
    expect(calendarLevel(count, max)).toBe(level);
  });

  it("places the span on Monday-first weeks and marks today and automation-only days", () => {
    const strip = calendarDays(
      timeline({ entries: [entry({ day: "2026-12-16", lane: "automation" }), entry({ day: "2026-12-17" })] }),
      "2026-12-17",
    );
    // 4 December 2026 is a Friday; 17 December a Thursday.
    expect(strip.lead).toBe(4);
    expect(strip.days).toHaveLength(14);
    expect(strip.rest).toEqual(["2026-12-18", "2026-12-19", "2026-12-20"]);
    expect(strip.days.filter((d) => d.quiet).map((d) => d.day)).toEqual(["2026-12-16"]);
    expect(strip.days.filter((d) => d.today).map((d) => [d.day, d.level])).toEqual([["2026-12-17", 4]]);
    expect(calendarDays(null, "2026-12-17").days[0].day).toBe("2026-12-04");
  });
});

describe("tallies and times", () => {
  it("adds each job's runs to the cells it read and the services it used", () => {
    const { read, through } = tallies([
      entry({ job: { runs: 3 }, reads: [{ id: "r1", name: "Rates" }], services: ["Mail"] }),
      entry({ job: {}, reads: [{ id: "r2", name: "Leads" }, { id: "r1", name: "Rates" }] }),
      entry({ reads: [{ id: "r2", name: "Leads" }] }),
    ]);
    expect(read.map((t) => [t.name, t.count])).toEqual([
      ["Rates", 4],
      ["Leads", 1],
    ]);
    expect(through.map((t) => [t.name, t.count])).toEqual([["Mail", 3]]);
  });

  it.each([
    [10_000, "1m ago"],
    [59 * 60_000, "59m ago"],
    [90 * 60_000, "2h ago"],
    [30 * 3_600_000, "yesterday"],
    [3 * 86_400_000, "3 days ago"],
  ])("%i ms ago reads %s", (elapsed, text) => {
    const now = Date.parse("2026-12-17T12:00:00Z");
    expect(relativeAgo(new Date(now - elapsed).toISOString(), now)).toBe(text);
  });
});

describe("mergeOlder", () => {
  it("appends the older page, keeps known people and takes the older page's start and cursor", () => {
    const now = timeline({
      entries: [entry({ id: "new" })],
      people: [{ id: "p1", name: "Ann (current)" }],
      quiet: [{ day: "2026-12-17", reruns: 1 }],
      next: "c1",
      scope: { kind: "world" },
    });
    const older = timeline({
      from: "2026-11-20",
      to: "2026-12-03",
      entries: [entry({ id: "old" })],
      people: [{ id: "p1", name: "Ann (old)" }, { id: "p2", name: "Bo" }],
      quiet: [{ day: "2026-11-30", reruns: 2 }],
      next: null,
    });
    const merged = mergeOlder(now, older);
    expect(merged.entries.map((e) => e.id)).toEqual(["new", "old"]);
    expect(merged.people.map((p) => p.name)).toEqual(["Ann (current)", "Bo"]);
    expect(merged.quiet.map((q) => q.day)).toEqual(["2026-12-17", "2026-11-30"]);
    expect([merged.from, merged.to, merged.next, merged.scope]).toEqual(["2026-11-20", "2026-12-17", null, { kind: "world" }]);
  });
});
