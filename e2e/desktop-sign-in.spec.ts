import { expect, test, type Page } from "@playwright/test";
import { requestLog, resetService } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

type HostCall = { name: string; args: Record<string, unknown> };

// The page as the desktop host shows it: a bridge that records every command. `oauth_login`
// answers as the host does once the service's sign-in page has handed the token to its loopback
// listener; here the token comes from the service's test control instead of a system browser.
async function openInHost(page: Page) {
  await page.addInitScript(() => {
    const calls: HostCall[] = [];
    (window as unknown as { __hostCalls: HostCall[] }).__hostCalls = calls;
    Object.defineProperty(window, "__TOVREL_HOST__", {
      value: Object.freeze({
        async invoke(name: string, args: Record<string, unknown> = {}) {
          calls.push({ name, args });
          if (name !== "oauth_login") return null;
          const answer = await fetch("/__test/token", { method: "POST", body: "{}" });
          return ((await answer.json()) as { token: string }).token;
        },
      }),
    });
  });
  await page.goto("/home");
}

const hostCalls = (page: Page) => page.evaluate(() => (window as unknown as { __hostCalls: HostCall[] }).__hostCalls);

test("the developer sign-in on a local server leads into the workspace", async ({ page, request, baseURL }) => {
  await openInHost(page);
  await expect(page.getByRole("heading", { name: "Sign in." })).toBeVisible();
  await expect(page.getByRole("button", { name: "Continue with email" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Self-hosted? Change server" })).toBeVisible();

  await page.getByRole("button", { name: "Dev sign-in (localhost)" }).click();
  await expect(page.locator(".root-picker-trigger")).toContainText("Acme Works");

  const token = await page.evaluate(() => localStorage.getItem("tovrel.token"));
  expect(token).toMatch(/^dev_/);
  const log = await requestLog(request);
  const config = log.find((r) => r.path === "/api/config");
  expect(config?.authorization).toBeNull();
  const login = log.filter((r) => r.path === "/dev/login");
  expect(login).toHaveLength(1);
  expect(login[0]).toMatchObject({ method: "POST", authorization: null, origin: baseURL });
  expect(log.find((r) => r.path === "/auth/me")?.authorization).toBe(`Bearer ${token}`);
  expect((await hostCalls(page)).filter((call) => call.name === "oauth_login")).toEqual([]);
});

test("e-mail sign-in asks the host for the token and stores it", async ({ page, request, baseURL }) => {
  await openInHost(page);
  await page.getByRole("button", { name: "Continue with email" }).click();
  await expect(page.locator(".root-picker-trigger")).toContainText("Acme Works");

  expect((await hostCalls(page)).filter((call) => call.name === "oauth_login")).toEqual([
    { name: "oauth_login", args: { server: baseURL, provider: "email" } },
  ]);
  const token = await page.evaluate(() => localStorage.getItem("tovrel.token"));
  expect((await requestLog(request)).find((r) => r.path === "/auth/me")?.authorization).toBe(`Bearer ${token}`);
});
