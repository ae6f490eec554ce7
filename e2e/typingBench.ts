// Shared by the benchmarks that time typing into a filter: the keystroke timer and the plain list
// that a page's own filter is measured against.
import type { Page } from "@playwright/test";

/** From each input event to the frame after it (the keystroke's work and its paint), one per text typed. */
export function timeTyping(page: Page, selector: string, typed: string[]): Promise<number[]> {
  return page.evaluate(
    async ({ selector, typed }) => {
      const input = document.querySelector<HTMLInputElement>(selector)!;
      // React follows the value through the prototype's setter, not the element's own property.
      const descriptor = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!;
      const setValue = (v: string) => descriptor.set!.call(input, v);
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
      const times: number[] = [];
      for (const text of typed) {
        await frame();
        const start = performance.now();
        setValue(text);
        input.dispatchEvent(new Event("input", { bubbles: true }));
        await frame();
        times.push(performance.now() - start);
      }
      setValue("");
      input.dispatchEvent(new Event("input", { bubbles: true }));
      return times;
    },
    { selector, typed },
  );
}

/**
 * A plain list over the page, filtered by hand-written DOM code: the names that hold the lower-cased
 * text, at most `limit` of them, each as a ticked row or as text. Its field is "#plain-bench input".
 */
export async function addPlainList(page: Page, names: string[], { limit, ticks }: { limit?: number; ticks?: boolean } = {}): Promise<void> {
  await page.evaluate(
    ({ names, limit, ticks }) => {
      const box = document.createElement("div");
      box.id = "plain-bench";
      box.style.cssText = "position:fixed;inset:0;overflow:auto;background:#fff;z-index:9999";
      const input = document.createElement("input");
      const ul = document.createElement("ul");
      const draw = () => {
        const q = input.value.trim().toLowerCase();
        const rows: HTMLLIElement[] = [];
        for (const name of names) {
          if (!name.toLowerCase().includes(q)) continue;
          const li = document.createElement("li");
          if (ticks) {
            const label = document.createElement("label");
            const tick = document.createElement("input");
            tick.type = "checkbox";
            label.append(tick, name);
            li.append(label);
          } else li.textContent = name;
          rows.push(li);
          if (rows.length === limit) break;
        }
        ul.replaceChildren(...rows);
      };
      input.addEventListener("input", draw);
      box.append(input, ul);
      document.body.append(box);
      draw();
    },
    { names, limit: limit ?? names.length, ticks: ticks ?? false },
  );
}
