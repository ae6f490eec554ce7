import { describe, expect, it } from "vitest";
import { playwrightCounts, vitestCounts } from "./testCounts.ts";

// Shapes as the runners write them: Vitest counts every describe block around a failing test as
// a failed suite of its own, and a file whose import fails has no tests at all.
describe("vitestCounts", () => {
  it.each([
    {
      name: "two failing tests, one inside two describe blocks, count as two",
      report: {
        numPassedTests: 5,
        numFailedTests: 2,
        numFailedTestSuites: 4,
        testResults: [{ status: "failed", assertionResults: [{ status: "failed" }, { status: "passed" }, { status: "failed" }] }],
      },
      want: { passed: 5, failed: 2 },
    },
    {
      name: "a file that fails to load counts once",
      report: {
        numPassedTests: 3,
        numFailedTests: 0,
        numFailedTestSuites: 1,
        testResults: [
          { status: "passed", assertionResults: [{ status: "passed" }] },
          { status: "failed", assertionResults: [] },
        ],
      },
      want: { passed: 3, failed: 1 },
    },
    { name: "a clean run", report: { numPassedTests: 7, numFailedTests: 0, numFailedTestSuites: 0, testResults: [] }, want: { passed: 7, failed: 0 } },
  ])("$name", ({ report, want }) => {
    expect(vitestCounts(report)).toEqual(want);
  });
});

describe("playwrightCounts", () => {
  it.each([
    { name: "flaky flows pass, unexpected ones fail", report: { stats: { expected: 4, flaky: 1, unexpected: 2 }, errors: [] }, want: { passed: 5, failed: 2 } },
    {
      name: "a run whose global setup threw ran no flow and still fails",
      report: { stats: { expected: 0, flaky: 0, unexpected: 0 }, errors: [{ message: "Error: build failed" }] },
      want: { passed: 0, failed: 1 },
    },
  ])("$name", ({ report, want }) => {
    expect(playwrightCounts(report)).toEqual(want);
  });
});
