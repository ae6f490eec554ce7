// Reaching the design page of a world's or scene's settings sheet, as a person does.
import { expect, type APIRequestContext, type Locator, type Page } from "@playwright/test";
import { devToken, seedStorage } from "./support.ts";

export async function openDesign(page: Page, request: APIRequestContext, path: string): Promise<Locator> {
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto(path);
  await page.getByRole("button", { name: "More actions" }).click();
  await page.getByRole("menuitem", { name: "Scene settings" }).click();
  await page.getByRole("navigation", { name: "Settings sections" }).getByRole("button", { name: /Design/ }).click();
  const section = page.locator(".design-section");
  await expect(section).toBeVisible();
  return section;
}
