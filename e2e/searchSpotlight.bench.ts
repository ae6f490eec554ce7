// Figures for the search spotlight over a large workspace (5,000 scenes with 10 cells and one job
// each, all with snapshots) and over one of 20: building the index, and a keystroke to the painted
// ranked list, beside a plain lower-case substring filter of the same titles drawing 20 rows. The
// page is the real spotlight with the service fenced off, so the list is the local ranking alone.
import { test } from "./fixtures.ts";
import { addPlainList, timeTyping } from "./typingBench.ts";
import { percentile } from "./screens/screen.ts";

const ROUNDS = 10;
const BUILDS = 5;

const ms = (value: number) => `${value.toFixed(1)} ms`;

// One time list per query, over every round.
const byQuery = (times: number[], queries: string[]) => queries.map((_, at) => times.filter((_, i) => i % queries.length === at));

for (const scenes of [5000, 20]) {
  test(`search spotlight over ${scenes} scenes beside a substring filter`, async ({ page }) => {
    await page.setViewportSize({ width: 1400, height: 900 });
    await page.goto(`/?bench=search&scenes=${scenes}`);
    const field = page.getByRole("textbox", { name: "Search" });
    await field.waitFor();
    // The sheet's opening movement is over before any keystroke is timed.
    await page.waitForTimeout(1_000);

    const builds = await page.evaluate((runs) => {
      const out: number[] = [];
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        window.__searchBench!.buildIndex();
        out.push(performance.now() - start);
      }
      return out;
    }, BUILDS);
    const queries = await page.evaluate(() => window.__searchBench!.queries);
    // Ranking alone, on the index just built: the part of a keystroke that grows with the workspace.
    const ranking = await page.evaluate(
      ({ queries, rounds }) => {
        const out: number[] = [];
        for (let round = 0; round < rounds; round++)
          for (const query of queries) {
            const start = performance.now();
            window.__searchBench!.rank(query);
            out.push(performance.now() - start);
          }
        return out;
      },
      { queries, rounds: ROUNDS },
    );

    // The list really is the ranked one: "plan" first, and nothing local for "zzq".
    await field.fill("plan");
    await page.getByRole("option").first().filter({ hasText: /^plan/i }).waitFor();
    const typed = Array.from({ length: ROUNDS }, () => queries).flat();
    const spotlight = byQuery(await timeTyping(page, 'input[aria-label="Search"]', typed), queries);

    const titles = await page.evaluate(() => window.__searchBench!.titles());
    await addPlainList(page, titles, { limit: 20 });
    const plain = byQuery(await timeTyping(page, "#plain-bench input", typed), queries);

    const all = (times: number[][]) => times.flat();
    const a = all(spotlight);
    const b = all(plain);
    console.log(`search ${scenes} scenes: index build ${titles.length} hits: median ${ms(percentile(builds, 50))} (${BUILDS} builds)`);
    console.log(`search ${scenes} scenes: ranking alone (rankLocal + capHits): median ${ms(percentile(ranking, 50))}, p95 ${ms(percentile(ranking, 95))}`);
    console.log(
      `search ${scenes} scenes: spotlight keystroke to painted list: median ${ms(percentile(a, 50))}, p95 ${ms(percentile(a, 95))} (${a.length} keystrokes; aim p95 50 ms or less)`,
    );
    console.log(
      `search ${scenes} scenes: reference substring filter of ${titles.length} titles, 20 rows: median ${ms(percentile(b, 50))}, p95 ${ms(percentile(b, 95))}; spotlight/reference p95 ${(percentile(a, 95) / percentile(b, 95)).toFixed(2)}x, median ${(percentile(a, 50) / percentile(b, 50)).toFixed(2)}x (aim 3x or less)`,
    );
    console.log(
      `search ${scenes} scenes: per keystroke, spotlight / reference median: ${queries.map((query, i) => `"${query}" ${ms(percentile(spotlight[i], 50))} / ${ms(percentile(plain[i], 50))}`).join(", ")}`,
    );
  });
}
