import { expect, test, type Page } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

// Holds the client's module script until released, so the page can be looked at as it is before
// the app runs. Answers how to let it through.
async function holdAppScript(page: Page): Promise<() => Promise<void>> {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  let held = false;
  await page.route(/\/assets\/.*\.js$/, async (route) => {
    held = true;
    await released;
    await route.continue();
  });
  return async () => {
    await expect.poll(() => held).toBe(true);
    release();
  };
}

async function themeBeforeApp(page: Page) {
  return page.evaluate(() => ({
    theme: document.documentElement.getAttribute("data-theme"),
    background: getComputedStyle(document.body).backgroundColor,
    appRan: (document.getElementById("root")?.childElementCount ?? 0) > 0,
  }));
}

for (const [stored, scheme, theme, background] of [
  ["dark", "light", "dark", "rgb(23, 21, 15)"],
  ["light", "dark", "light", "rgb(234, 229, 218)"],
  ["system", "dark", "dark", "rgb(23, 21, 15)"],
] as const) {
  test(`a reload with "${stored}" stored under a ${scheme} system shows ${theme} before the app script runs`, async ({ page, request }) => {
    await page.emulateMedia({ colorScheme: scheme });
    await seedStorage(page, { "tovrel.token": await devToken(request) });
    await page.goto("/acme");
    await expect(page.getByText("Acme Works").first()).toBeVisible();
    await page.evaluate((value) => localStorage.setItem("tovrel_appearance", value), stored);

    const release = await holdAppScript(page);
    await page.reload({ waitUntil: "commit" });
    await page.waitForSelector("#root", { state: "attached" });
    expect(await themeBeforeApp(page)).toEqual({ theme, background, appRan: false });

    await release();
    await expect(page.getByText("Acme Works").first()).toBeVisible();
    await expect(page.locator("html")).toHaveAttribute("data-theme", theme);
  });
}
