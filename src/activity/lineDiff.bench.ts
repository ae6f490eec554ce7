import { diffLines } from "diff";
import { bench, describe } from "vitest";
import { lineDiff, MAX_TABLE_CELLS } from "./lineDiff";
import { daysAndWeeks, type Timeline, type TimelineEntry } from "./timeline";

const lines = (n: number, line: (i: number) => string): string => Array.from({ length: n }, (_, i) => line(i)).join("\n");

const cap = Math.floor(Math.sqrt(MAX_TABLE_CELLS));
const tableMb = ((cap + 1) * (cap + 1) * 4) / 1_048_576;

const inputs: [string, string, string][] = [
  ["20,000 lines, one changed", lines(20_000, (i) => `line ${i}`), lines(20_000, (i) => (i === 10_000 ? "changed" : `line ${i}`))],
  [
    `${cap} × ${cap} lines, every 7th changed (table ${tableMb.toFixed(1)} MB)`,
    lines(cap, (i) => `line ${i}`),
    lines(cap, (i) => (i % 7 === 0 || i === cap - 1 ? `new ${i}` : `line ${i}`)),
  ],
  ["2,000 × 2,000 lines, all different", lines(2_000, (i) => `old ${i}`), lines(2_000, (i) => `new ${i}`)],
  ["5,000 lines, LF to CRLF", lines(5_000, (i) => `line ${i}`), lines(5_000, (i) => `line ${i}\r`)],
  ["one 2 MB line changed", "x".repeat(2_000_000), `${"x".repeat(1_999_999)}y`],
];

for (const [name, before, after] of inputs) {
  describe(name, () => {
    bench(`lineDiff: ${name}`, () => {
      lineDiff(before, after);
    });
    bench(`jsdiff diffLines: ${name}`, () => {
      diffLines(before, after);
    });
  });
}

describe("days and weeks", () => {
  const to = "2026-12-17";
  const entries: TimelineEntry[] = Array.from({ length: 5_000 }, (_, i) => {
    const day = new Date(Date.parse(`${to}T12:00:00Z`) - (i % 21) * 86_400_000).toISOString().slice(0, 10);
    return {
      id: `e${i}`,
      day,
      at: `${day}T${String(i % 24).padStart(2, "0")}:00:00Z`,
      lane: ["news", "automation", "setup", "quiet"][i % 4],
      weight: i % 13,
      who: { personId: `p${i % 9}`, name: `Person ${i % 9}`, via: "hand" },
    };
  });
  const timeline: Timeline = { from: "2026-11-27", to, entries, people: [], quiet: [] };
  bench("days and weeks of 5,000 entries", () => {
    daysAndWeeks(timeline);
  });
});
