// Figures for the provider page's filter in Chromium: a keystroke to the next paint on a page of
// 2,000 items, beside a plain list of the same names filtered by hand-written DOM code.
import { test } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";
import { addPlainList, timeTyping } from "./typingBench.ts";

const ITEMS = 2000;
const RUNS = 20;
// Typed one after another: each narrows or widens the list, as a person typing and correcting does.
const QUERIES = ["r", "re", "rep", "repo", "repo 1", "repo 1", "repo 19", "repo 1", "repo", "rep"];

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

test("provider page filter beside a plain list", async ({ page, request }) => {
  await resetService(request);
  const names = Array.from({ length: ITEMS }, (_, i) => `repo ${i} of the acme organisation`);
  await request.post("/__test/providers", {
    data: {
      world: "scn_acme",
      provider: "github",
      type: "repository",
      items: names.map((name, i) => ({ id: `itm_bench_${i}`, name, description: "", accountId: "acc_github", metadata: {} })),
    },
  });
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.goto("/acme/launch-plan?add=github");
  const filter = page.getByRole("searchbox", { name: /^Filter/ });
  await filter.waitFor();
  await page.getByRole("checkbox", { name: /repo 1999 of/ }).waitFor();

  const typed = Array.from({ length: RUNS }, (_, i) => QUERIES[i % QUERIES.length]);
  const pageTimes = await timeTyping(page, 'input[aria-label^="Filter"]', typed);
  await addPlainList(page, names, { ticks: true });
  const plainTimes = await timeTyping(page, "#plain-bench input", typed);

  const a = median(pageTimes);
  const b = median(plainTimes);
  console.log(`provider filter ${ITEMS} items: median ${a.toFixed(1)} ms per keystroke to paint (${RUNS} runs)`);
  console.log(`provider filter plain list ${ITEMS} names: median ${b.toFixed(1)} ms; page/plain ${(a / b).toFixed(2)}x (aim 1.5x or less)`);
});
