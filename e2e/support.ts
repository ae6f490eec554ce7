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

export type HostCall = { name: string; args: Record<string, unknown> };

// How the fake host answers one command: a value, an error text, a fresh session token from the
// service's test control (as `oauth_login` does once the browser hands it back), or never.
export type HostAnswer = { value: unknown } | { error: string } | { token: true } | { never: true };

// The page as the desktop host shows it: a frozen bridge that records every command and answers
// from the script (null for commands the script does not name).
export async function installHostBridge(page: Page, script: Record<string, HostAnswer> = {}): Promise<void> {
  await page.addInitScript((answers: Record<string, HostAnswer>) => {
    const calls: HostCall[] = [];
    (window as unknown as { __hostCalls: HostCall[] }).__hostCalls = calls;
    Object.defineProperty(window, "__TOVREL_HOST__", {
      value: Object.freeze({
        async invoke(name: string, args: Record<string, unknown> = {}) {
          calls.push({ name, args });
          const answer = answers[name];
          if (!answer) return null;
          if ("never" in answer) return new Promise(() => {});
          // The host refuses with its error text, not an Error.
          // eslint-disable-next-line @typescript-eslint/only-throw-error
          if ("error" in answer) throw answer.error;
          if ("token" in answer) {
            const reply = await fetch("/__test/token", { method: "POST", body: "{}" });
            return ((await reply.json()) as { token: string }).token;
          }
          return answer.value;
        },
      }),
    });
  }, script);
}

export const hostCalls = (page: Page): Promise<HostCall[]> =>
  page.evaluate(() => (window as unknown as { __hostCalls: HostCall[] }).__hostCalls);
