// Reads a test runner's JSON report and prints "passed failed" for scripts/test.sh.
//   npx tsx scripts/testCounts.ts vitest|playwright <report.json>
// A failure is a test that failed, or a file or run that failed before any of its tests could
// (an import that does not resolve, a global setup that throws): those count once each.
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

export type Counts = { passed: number; failed: number };

type VitestReport = {
  numPassedTests?: number;
  numFailedTests?: number;
  testResults?: { status: string; assertionResults?: { status: string }[] }[];
};
type PlaywrightReport = {
  stats?: { expected?: number; flaky?: number; unexpected?: number };
  errors?: unknown[];
};

/** Vitest: failed tests, plus each file that failed with no failed test of its own. */
export function vitestCounts(report: VitestReport): Counts {
  const brokenFiles = (report.testResults ?? []).filter(
    (file) => file.status === "failed" && !(file.assertionResults ?? []).some((test) => test.status === "failed"),
  ).length;
  return { passed: report.numPassedTests ?? 0, failed: (report.numFailedTests ?? 0) + brokenFiles };
}

/** Playwright: unexpected results, plus each error outside a test (configuration, global setup). */
export function playwrightCounts(report: PlaywrightReport): Counts {
  const stats = report.stats ?? {};
  return {
    passed: (stats.expected ?? 0) + (stats.flaky ?? 0),
    failed: (stats.unexpected ?? 0) + (report.errors ?? []).length,
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const [runner, file] = process.argv.slice(2);
  const count = runner === "vitest" ? vitestCounts : runner === "playwright" ? playwrightCounts : null;
  if (!count || !file) {
    console.error("usage: npx tsx scripts/testCounts.ts vitest|playwright <report.json>");
    process.exit(2);
  }
  const { passed, failed } = count(JSON.parse(readFileSync(file, "utf8")) as VitestReport & PlaywrightReport);
  console.log(`${passed} ${failed}`);
}
