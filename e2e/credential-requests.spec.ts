// Credential requests in the standalone conversation against dev-service: what a person types goes
// once to the service and nowhere else.
import { expect, test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, logged, requestLog, resetService, seedStorage } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

async function ok(request: APIRequestContext, path: string, data: object) {
  expect((await request.post(path, { data })).ok()).toBe(true);
}

async function startTurn(page: Page, request: APIRequestContext, steps: object[]) {
  await ok(request, "/__test/agent", { turns: [{ jobId: "job_cred", responseId: "resp_cred", steps }] });
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/?v2chat=scn_launch");
  await page.getByPlaceholder("Ask Tovrel…").fill("connect the crm");
  await page.getByRole("button", { name: "Send" }).click();
}

const signIn = (id: string, input: object) => ({ suspend: { id, name: "request_credentials", input, form: "secret", card: { as: "sign_in" } } });

test("a secret typed into the card reaches the service once, with the audience picked, and nothing else", async ({ page, request }) => {
  const secret = "sk-flow3-9f8e7d";
  const consoleLines: string[] = [];
  page.on("console", (message) => consoleLines.push(message.text()));
  await ok(request, "/__test/credential-requests", {
    token: "req_flow3",
    scene: { name: "Launch" },
    forms: [{ kind: "secret", title: "CRM API key", why: "Read deals", audience: "shared", fields: [{ key: "value", label: "CRM API key", hidden: true, required: true }] }],
  });
  await startTurn(page, request, [{ text: "I need a key. " }, signIn("call_cred", { collect_token: "req_flow3", why: "To read your deals" })]);

  const card = page.locator(".tovrel-chat-cred");
  await expect(card.getByText("Saved to Launch, for everyone here.")).toBeVisible();
  await card.getByRole("button", { name: "Just me" }).click();
  await expect(card.getByText("Saved to Launch, for you only.")).toBeVisible();
  const box = card.getByLabel("CRM API key");
  await expect(box).toHaveAttribute("type", "password");
  await expect(card.getByRole("button", { name: "Save" })).toBeDisabled();

  await ok(request, "/__test/fail", { method: "POST", path: "/api/credential-requests/req_flow3", status: 400, body: { error: "The CRM refused that key." } });
  await box.fill(secret);
  await box.press("Enter");
  await expect(card.getByText("The CRM refused that key.")).toBeVisible();
  await expect(box).toHaveValue(secret);

  await box.press("Enter");
  await expect(page.locator(".tovrel-chat-cred.is-settled")).toHaveText("Saved CRM API key · filled by a member");

  const got = (await (await request.get("/__test/credential-requests/req_flow3")).json()) as { received: unknown[] };
  expect(got.received).toMatchObject([{ values: [{ value: secret }], audiences: ["mine"] }]);
  const log = await requestLog(request);
  const posts = log.filter((r) => r.method === "POST" && r.path === "/api/credential-requests/req_flow3");
  expect(posts).toHaveLength(2);
  expect(posts[1].authorization).toMatch(/^Bearer /);
  expect(posts[1].contentType).toBe("application/json");
  const refetch = log.findIndex((r, index) => index > log.indexOf(posts[1]) && r.method === "GET" && r.path === "/v2/jobs/job_cred");
  expect(refetch).toBeGreaterThan(-1);

  expect(JSON.stringify(log)).not.toContain(secret);
  const stored = await page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }]));
  expect(stored).not.toContain(secret);
  expect(consoleLines.join("\n")).not.toContain(secret);
  expect(page.url()).not.toContain(secret);
});

test("without a token the card shows what the secure page asks and links there; a foreign page is not offered", async ({ page, request, context }) => {
  await startTurn(page, request, [
    signIn("call_page", {
      collect_url: "/secure/req_4",
      why: "To buy the domain",
      items: [{ kind: "card" }, { provider: "GitHub" }, { name: "Shop password", site: "shop.example" }],
    }),
    signIn("call_foreign", { collect_url: "https://secure-tovrel.example/req_4", items: [{ name: "PIN" }] }),
  ]);
  const [onPage, foreign] = [page.locator(".tovrel-chat-cred").nth(0), page.locator(".tovrel-chat-cred").nth(1)];
  await expect(onPage.getByLabel("Card number")).toBeDisabled();
  await expect(onPage.getByText("GitHub account")).toBeVisible();
  await expect(onPage.getByRole("button", { name: "Save" })).toHaveCount(0);

  const opened = context.waitForEvent("page");
  await onPage.getByRole("link", { name: "Open the secure page to fill it" }).click();
  const secure = await opened;
  expect(secure.url()).toBe(new URL("/secure/req_4", page.url()).href);
  expect(await secure.evaluate(() => window.opener === null)).toBe(true);
  await secure.close();

  await expect(foreign.getByText("Fill it in the Tovrel app, where this job is open.")).toBeVisible();
  await expect(foreign.getByRole("link")).toHaveCount(0);

  await onPage.getByRole("button", { name: "Not now" }).click();
  await expect(page.locator(".tovrel-chat-cred.is-settled")).toHaveText("Not provided");
  const [decline] = await logged(request, (log) => log.filter((r) => r.method === "POST" && r.path === "/v1/responses" && (r.body as { previous_response_id?: string }).previous_response_id), 1);
  expect(decline.body).toMatchObject({ previous_response_id: "resp_cred", input: [{ type: "function_call_output", call_id: "call_page", output: "user_declined" }] });
  expect((await requestLog(request)).some((r) => r.path.startsWith("/api/credential-requests/"))).toBe(false);
});
