// Helpers shared by the flows: dev-service's test controls and the page's storage.
import { expect, type APIRequestContext, type Page } from "@playwright/test";
import type { LoggedRequest } from "../dev-service/testControls.ts";

export type { LoggedRequest } from "../dev-service/testControls.ts";

export async function resetService(request: APIRequestContext): Promise<void> {
  expect((await request.post("/__test/reset")).ok()).toBe(true);
}

export async function devToken(request: APIRequestContext): Promise<string> {
  const answer = await request.post("/__test/token", { data: {} });
  expect(answer.ok()).toBe(true);
  return ((await answer.json()) as { token: string }).token;
}

export async function requestLog(request: APIRequestContext): Promise<LoggedRequest[]> {
  return (await (await request.get("/__test/requests")).json()) as LoggedRequest[];
}

// Writes local storage for the service's origin before the client first loads: any page of the
// same origin will do, and /health is one that runs no client script.
export async function seedStorage(page: Page, entries: Record<string, string>): Promise<void> {
  await page.goto("/health");
  await page.evaluate((values) => {
    for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
  }, entries);
}
