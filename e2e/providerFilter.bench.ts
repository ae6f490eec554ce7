// Figures for the provider page's filter in Chromium: a keystroke to the next paint on a page of
// 2,000 items, beside a plain list of the same names filtered by hand-written DOM code.
import { test } from "@playwright/test";
import { devToken, resetService, seedStorage } from "./support.ts";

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

  // From the input event to the frame after it: the keystroke's work and its paint.
  const timeTyping = (selector: string) =>
    page.evaluate(
      async ({ selector, queries, runs }) => {
        const input = document.querySelector<HTMLInputElement>(selector)!;
        // React follows the value through the prototype's setter, not the element's own property.
        const descriptor = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!;
        const setValue = (v: string) => descriptor.set!.call(input, v);
        const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
        const times: number[] = [];
        for (let i = 0; i < runs; i++) {
          await frame();
          const start = performance.now();
          setValue(queries[i % queries.length]);
          input.dispatchEvent(new Event("input", { bubbles: true }));
          await frame();
          times.push(performance.now() - start);
        }
        setValue("");
        input.dispatchEvent(new Event("input", { bubbles: true }));
        return times;
      },
      { selector, queries: QUERIES, runs: RUNS },
    );

  const pageTimes = await timeTyping('input[aria-label^="Filter"]');

  await page.evaluate((list) => {
    const box = document.createElement("div");
    box.id = "plain-bench";
    box.style.cssText = "position:fixed;inset:0;overflow:auto;background:#fff;z-index:9999";
    const input = document.createElement("input");
    const ul = document.createElement("ul");
    const draw = () => {
      const q = input.value.trim().toLowerCase();
      ul.replaceChildren(
        ...list
          .filter((name) => name.toLowerCase().includes(q))
          .map((name) => {
            const li = document.createElement("li");
            const label = document.createElement("label");
            const tick = document.createElement("input");
            tick.type = "checkbox";
            label.append(tick, name);
            li.append(label);
            return li;
          }),
      );
    };
    input.addEventListener("input", draw);
    box.append(input, ul);
    document.body.append(box);
    draw();
  }, names);
  const plainTimes = await timeTyping("#plain-bench input");

  const a = median(pageTimes);
  const b = median(plainTimes);
  console.log(`provider filter ${ITEMS} items: median ${a.toFixed(1)} ms per keystroke to paint (${RUNS} runs)`);
  console.log(`provider filter plain list ${ITEMS} names: median ${b.toFixed(1)} ms; page/plain ${(a / b).toFixed(2)}x (aim 1.5x or less)`);
});
