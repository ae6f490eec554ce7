// Connecting an outside account from the conversation against dev-service's one-time link pages.
import { expect, test, type APIRequestContext } from "./fixtures.ts";
import { devToken, requestLog, resetService, seedStorage, type LoggedRequest } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function ok(request: APIRequestContext, path: string, data: object) {
  expect((await request.post(path, { data })).ok()).toBe(true);
}

const statusChecks = (log: LoggedRequest[], token: string) => log.filter((r) => r.method === "GET" && r.path === `/connect/${token}/status`);
const jobFetches = (log: LoggedRequest[]) => log.filter((r) => r.method === "GET" && r.path === "/v2/jobs/job_conn");

test("Connect opens the service's page, waits with checks every 1.5 s, and settles once authorized; an expired Markdown link offers nothing", async ({ page, request, context, baseURL }) => {
  const inTenMinutes = new Date(Date.now() + 10 * 60_000).toISOString();
  await ok(request, "/__test/connections", { token: "tok_slack_flow5", provider: "slack", label: "Slack", tool_count: 3, connected_asset_name: "Acme Slack", expires_at: inTenMinutes });
  await ok(request, "/__test/connections", { token: "tok_old_link1", provider: "slack", label: "Slack", expires_at: "2026-01-01T00:00:00Z" });
  await ok(request, "/__test/agent", {
    turns: [
      {
        jobId: "job_conn",
        steps: [
          { text: "Let me connect Slack." },
          { tool: { id: "call_conn", name: "tovrel_connect", input: { provider: "slack" }, output: { token: "tok_slack_flow5", url: "/connect/tok_slack_flow5", provider: "slack", expires_at: inTenMinutes } } },
          { text: "An older link: 👉 [Connect to Slack](/connect/tok_old_link1)" },
        ],
      },
    ],
  });
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/?v2chat=scn_launch");
  await page.getByPlaceholder("Ask Tovrel…").fill("connect slack");
  await page.getByRole("button", { name: "Send" }).click();

  const [card, old] = [page.locator(".tovrel-chat-connect").nth(0), page.locator(".tovrel-chat-connect").nth(1)];
  await expect(card).toContainText("Expires in 10m");
  await expect(card).toContainText("Authorize on slack.com to connect Slack to this workspace.");

  // The expired link from the agent's text: a card without the pointing mark, and nothing to press.
  await expect(old).toHaveAttribute("data-status", "expired");
  await expect(old).toContainText("Link expired");
  await expect(old.getByRole("button")).toHaveCount(0);
  await expect(page.locator(".tovrel-chat-text").last()).not.toContainText("👉");

  // A completion message counts only from the service's origin, not from another one.
  const checksNow = async () => statusChecks(await requestLog(request), "tok_slack_flow5").length;
  await expect.poll(checksNow).toBeGreaterThan(0);
  await page.waitForTimeout(500);
  const shown = await checksNow();
  const foreign = new URL(baseURL!);
  foreign.hostname = "localhost";
  await page.evaluate((src) => {
    const frame = document.createElement("iframe");
    frame.src = src;
    document.body.append(frame);
    return new Promise((resolve) => frame.addEventListener("load", resolve));
  }, new URL("/__test/post-message?type=tovrel:connect-complete", foreign).href);
  await page.waitForTimeout(300);
  expect(await checksNow()).toBe(shown);
  await page.evaluate(() => window.postMessage({ type: "tovrel:connect-complete" }, window.location.origin));
  await expect.poll(checksNow).toBe(shown + 1);

  const opened = context.waitForEvent("page");
  await card.getByRole("button", { name: "Connect Slack" }).click();
  const signIn = await opened;
  await signIn.waitForLoadState();
  expect(signIn.url()).toBe(new URL("/connect/tok_slack_flow5", baseURL).href);
  await expect(card).toContainText("Waiting for sign-in…");
  await expect(card.getByRole("button", { name: "Open sign-in again" })).toBeVisible();

  await page.waitForTimeout(4_000);
  const times = statusChecks(await requestLog(request), "tok_slack_flow5").slice(shown + 1).map((r) => r.at);
  expect(times.length).toBeGreaterThanOrEqual(2);
  for (let i = 1; i < times.length; i++) expect(times[i] - times[i - 1]).toBeGreaterThan(1_200);
  const fetchesBefore = jobFetches(await requestLog(request)).length;

  await signIn.getByRole("button", { name: "Authorize" }).click();
  await expect(signIn.getByText("Connected", { exact: true })).toBeVisible();
  const record = card;
  await expect(record).toHaveAttribute("data-status", "connected");
  await expect(record).toContainText("Connected Acme Slack · 3 tools · slack.com");
  await expect(record.getByRole("button")).toHaveCount(0);

  const settled = statusChecks(await requestLog(request), "tok_slack_flow5").length;
  await page.waitForTimeout(3_500);
  const log = await requestLog(request);
  expect(statusChecks(log, "tok_slack_flow5")).toHaveLength(settled);
  expect(jobFetches(log)).toHaveLength(fetchesBefore + 1);
  expect(statusChecks(log, "tok_slack_flow5").every((r) => r.authorization === null)).toBe(true);
});
