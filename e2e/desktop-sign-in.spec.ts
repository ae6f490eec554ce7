import { expect, test, type Page } from "./fixtures.ts";
import { hostCalls, installHostBridge, requestLog, resetService } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function openInHost(page: Page) {
  await installHostBridge(page, { oauth_login: { token: true } });
  await page.goto("/home");
}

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

test("the page offers the methods the server's configuration allows", async ({ page, request }) => {
  const flags = { googleSignIn: true, githubSignIn: true, emailSignIn: false, passwordSignIn: false, openSignUp: false };
  expect((await request.put("/__test/config", { data: flags })).ok()).toBe(true);
  await installHostBridge(page, { oauth_login: { error: "sign-in was cancelled in the browser" } });
  await page.goto("/home");
  await expect(page.getByRole("heading", { name: "Sign in." })).toBeVisible();
  const methods = page.locator(".signin-methods button");
  await expect(methods).toHaveText(["Continue with Google", "Continue with GitHub", "Dev sign-in (localhost)"]);
  await expect(page.getByText("or", { exact: true })).toHaveCount(0);
  await expect(page.getByText("Accounts on this server are by invitation.")).toBeVisible();

  // The host's own failure text is shown as it came, and the buttons work again.
  await page.getByRole("button", { name: "Continue with GitHub" }).click();
  await expect(page.getByRole("alert")).toHaveText("sign-in was cancelled in the browser");
  await expect(page.getByRole("button", { name: "Continue with Google" })).toBeEnabled();
  const logins = (await hostCalls(page)).filter((call) => call.name === "oauth_login");
  expect(logins.map((call) => call.args.provider)).toEqual(["github"]);
});

test("a refused developer sign-in shows the service's reason", async ({ page, request }) => {
  const refusal = { method: "POST", path: "/dev/login", status: 403, body: { error: "developer sign-in is switched off" } };
  expect((await request.post("/__test/fail", { data: refusal })).ok()).toBe(true);
  await openInHost(page);
  await page.getByRole("button", { name: "Dev sign-in (localhost)" }).click();
  await expect(page.getByRole("alert")).toHaveText("Dev login: developer sign-in is switched off");
  expect(await page.evaluate(() => localStorage.getItem("tovrel.token"))).toBeNull();
});
