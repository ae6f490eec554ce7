// The gallery: every screen a person reaches, drawn against dev-service at two window sizes in light
// and dark, one PNG each into the gallery's folder (scripts/screens.sh). It is for people to look at,
// not a comparison: a screen checks only that it reached the state it shows. Names stay the same from
// run to run, so two folders written before and after a change can be laid side by side.
import { mkdirSync } from "node:fs";
import path from "node:path";
import { expect, test, type APIRequestContext, type Page } from "../fixtures.ts";
import { devToken, resetService, seedStorage } from "../support.ts";
import { SCHEMES, SIZES, screenFile, type Scheme } from "./gallery.ts";

const OUT = process.env.TOVREL_SCREENS_OUT ?? "build/screens";

type Step = { page: Page; request: APIRequestContext; baseURL: string };
type Screen = (step: Step) => Promise<void>;

async function ok(request: APIRequestContext, address: string, data: object): Promise<void> {
  expect((await request.post(address, { data })).ok()).toBe(true);
}

async function signIn({ page, request, baseURL }: Step): Promise<void> {
  await seedStorage(page, { "tovrel.server": baseURL, "tovrel.token": await devToken(request) });
}

/** Signed in, at `address`, once `ready` shows. */
function at(address: string, ready: (page: Page) => ReturnType<Page["locator"]>, then?: Screen): Screen {
  return async (step) => {
    await signIn(step);
    await step.page.goto(address);
    await expect(ready(step.page).first()).toBeVisible();
    await then?.(step);
  };
}

const tile = (page: Page, id: string) => page.locator(`.scene-pane [data-cell-slot="${id}"]`);
const sheet = (page: Page) => page.getByRole("dialog").last();
const launchPlan = (then?: Screen) => at("/acme/launch-plan", (page) => tile(page, "ast_brief"), then);

/** A cell's tile menu, from its "More" button. */
async function tileMenu(page: Page, id: string): Promise<void> {
  await tile(page, id).hover();
  await tile(page, id).getByRole("button", { name: "More" }).click();
  await expect(page.getByRole("menu")).toBeVisible();
}

/** The conversation page after one message, with the agent's next turns scripted. */
function conversation(script: object, ready: (page: Page) => ReturnType<Page["locator"]>): Screen {
  return async (step) => {
    await ok(step.request, "/__test/agent", script);
    await signIn(step);
    await step.page.goto("/?v2chat=scn_launch");
    await step.page.getByPlaceholder("Ask Tovrel…").fill("Go on");
    await step.page.getByRole("button", { name: "Send" }).click();
    await expect(ready(step.page).first()).toBeVisible();
  };
}

/** The settings sheet at `section`, opened from the page's menu. */
function settingsSection(menu: string, item: string, section: string): Screen {
  return async ({ page }) => {
    await page.getByRole("button", { name: menu }).click();
    await page.getByRole("menuitem", { name: item }).click();
    const nav = page.getByRole("navigation", { name: "Settings sections" });
    await nav.getByRole("button", { name: new RegExp(`^${section}`) }).click();
    await expect(page.getByRole("region", { name: section }).first()).toBeVisible();
  };
}

const turn = (steps: object[], after: object[][] = []) => ({ turns: [{ jobId: "job_gallery", responseId: "resp_gallery", steps }, ...after.map((next) => ({ steps: next }))] });

const questions = [
  { question: "Which plan?", options: [{ label: "Basic" }, { label: "Pro" }] },
  { question: "Which add-ons?", multiSelect: true, options: [{ label: "Backups" }, { label: "Support" }] },
];

const screens: Record<string, Screen> = {
  "sign-in": async ({ page }) => {
    await page.goto("/home");
    await expect(page.getByRole("heading", { name: "Sign in." })).toBeVisible();
  },
  home: at("/home", (page) => page.locator(".root-picker-trigger")),
  "world-acme": at("/acme", (page) => page.locator(".root-picker-trigger")),
  "world-activity": at("/acme?activity=1", (page) => page.getByRole("region", { name: "Today" })),
  "world-picker": at("/acme", (page) => page.locator(".root-picker-trigger"), async ({ page }) => {
    await page.locator(".root-picker-trigger").click();
  }),
  "account-menu": at("/acme", (page) => page.locator(".sidebar-account"), async ({ page }) => {
    await page.locator(".sidebar-account").click();
  }),
  "new-scene": at("/acme?new=1", (page) => page.locator(".root-picker-trigger")),
  "keyboard-shortcuts": at("/acme", (page) => page.locator(".root-picker-trigger"), async ({ page }) => {
    await page.keyboard.press("Shift+Slash");
    await expect(page.getByRole("dialog", { name: "Keyboard shortcuts" })).toBeVisible();
  }),

  "scene-launch-plan": launchPlan(),
  "scene-website": at("/acme/website", (page) => tile(page, "ast_site_inbox")),
  "scene-operations": at("/acme/operations", (page) => page.locator(".schedule-tile")),
  "scene-sketches": at("/studio/sketches", (page) => page.getByRole("button", { name: "Join with this browser" })),
  "scene-press-kit": at("/acme/press-kit", (page) => tile(page, "ast_press_release")),
  "scene-tile-tooltip": launchPlan(async ({ page }) => {
    await tile(page, "ast_brief").hover();
    await page.waitForTimeout(1200);
  }),
  "scene-tile-menu": launchPlan(({ page }) => tileMenu(page, "ast_brief")),

  "cell-note": at("/acme/launch-plan?asset=ast_brief", (page) => sheet(page)),
  "cell-table": at("/acme/launch-plan?asset=ast_milestones", (page) => sheet(page)),
  "cell-checklist": at("/acme/launch-plan?asset=ast_checklist", (page) => sheet(page)),
  "cell-calendar": at("/acme/launch-plan?asset=ast_release_week", (page) => sheet(page)),
  "cell-web": at("/acme/launch-plan?asset=ast_live_site", (page) => sheet(page)),
  "cell-list": at("/acme/website?asset=ast_site_inbox", (page) => sheet(page)),
  "cell-list-item": at("/acme/website?asset=ast_site_inbox", (page) => sheet(page), async ({ page }) => {
    await sheet(page).getByText("Broken link on Pricing").click();
    await expect(sheet(page).getByText("/pricing")).toBeVisible();
  }),
  "cell-metric": at("/acme/website?asset=ast_site_stats", (page) => sheet(page)),
  "cell-find": at("/acme/launch-plan?asset=ast_copy_check&find=copy", (page) => page.getByRole("textbox", { name: "Find in this cell" })),
  "cell-settings": launchPlan(async ({ page }) => {
    await tileMenu(page, "ast_milestones");
    await page.getByRole("menu").getByRole("menuitem", { name: /Settings/ }).click();
    await expect(page.getByLabel("Milestones settings")).toBeVisible();
  }),
  "scene-history": launchPlan(async ({ page }) => {
    await page.getByRole("button", { name: "More actions" }).click();
    await page.getByRole("menuitem", { name: "History" }).click();
    const dock = page.getByRole("complementary", { name: "Scene history" });
    await expect(dock.getByText("Most recent")).toBeVisible();
  }),
  "cell-history": launchPlan(async ({ page }) => {
    await page.getByRole("button", { name: "More actions" }).click();
    await page.getByRole("menuitem", { name: "History" }).click();
    const dock = page.getByRole("complementary", { name: "Scene history" });
    await dock.getByRole("button", { name: "Copy check" }).first().click();
    await expect(dock.getByText(/This cell ·/)).toBeVisible();
  }),
  "cell-share": launchPlan(async ({ page }) => {
    await tileMenu(page, "ast_brief");
    await page.getByRole("menuitem", { name: "Share…" }).click();
    await expect(sheet(page)).toBeVisible();
  }),

  "add-cells": at("/acme/launch-plan?add=1", (page) => page.getByRole("button", { name: "GitHub" })),
  "add-cells-provider": at("/acme/launch-plan?add=1", (page) => page.getByRole("button", { name: "GitHub" }), async ({ page }) => {
    await page.getByRole("button", { name: "GitHub" }).click();
    await expect(page.getByRole("tab", { name: "Repository" })).toBeVisible();
  }),
  "scene-empty": async (step) => {
    const token = await devToken(step.request);
    const made = await step.request.post("/api/scenes", { headers: { authorization: `Bearer ${token}` }, data: { parentId: "scn_acme", name: "Empty room" } });
    expect(made.ok()).toBe(true);
    const { slug } = (await made.json()) as { slug: string };
    await seedStorage(step.page, { "tovrel.server": step.baseURL, "tovrel.token": token });
    await step.page.goto(`/acme/${slug}`);
    await expect(step.page.getByRole("heading", { name: "Empty room", level: 1 })).toBeVisible();
  },

  "jobs-all": at("/acme/operations?alljobs=1", (page) => page.locator(".job-card")),
  "job-sheet": at("/acme/launch-plan?job=job_feedback", (page) => page.locator("iframe.job-sheet-frame.is-ready")),
  "schedule-runs": at("/acme/operations", (page) => page.locator(".schedule-tile"), async ({ page }) => {
    await page.locator(".schedule-tile", { hasText: "Queue report" }).getByRole("button", { name: "Schedule actions" }).click();
    await page.getByRole("menu").getByRole("menuitem", { name: "View Runs" }).click();
    await expect(page.getByRole("dialog", { name: "Queue report" })).toBeVisible();
  }),

  "composer-typed": launchPlan(async ({ page }) => {
    await page.locator('[data-part-drop="composer"]').getByRole("textbox", { name: "Message" }).fill("Draft the launch email for Friday");
  }),
  "composer-mention": launchPlan(async ({ page }) => {
    await page.locator('[data-part-drop="composer"]').getByRole("textbox", { name: "Message" }).fill("Ask @ad");
    await expect(page.getByRole("listbox", { name: "Tag someone" })).toBeVisible();
  }),
  "composer-agents": launchPlan(async ({ page }) => {
    await page.locator('[data-part-drop="composer"]').getByRole("button", { name: "Agent" }).click();
    await expect(page.getByRole("menu", { name: "Agents" })).toBeVisible();
  }),
  "composer-schedule": launchPlan(async ({ page }) => {
    await page.locator('[data-part-drop="composer"]').getByRole("textbox", { name: "Message" }).fill("Morning digest");
    await page.locator('[data-part-drop="composer"]').getByRole("button", { name: "Schedule this job" }).click();
    await expect(page.getByRole("dialog", { name: "Schedule" })).toBeVisible();
  }),
  "composer-attachment": launchPlan(async ({ page }) => {
    const composer = page.locator('[data-part-drop="composer"]');
    await composer.locator("input[type=file]").first().setInputFiles({ name: "budget.csv", mimeType: "text/csv", buffer: Buffer.from("item,cost\nvenue,400\n") });
    await expect(composer.locator(".composer-attachments")).toBeVisible();
  }),

  "search-empty": at("/acme/launch-plan?search=1", (page) => page.getByRole("dialog", { name: "Search" })),
  "search-hits": launchPlan(async ({ page }) => {
    await page.goto("/acme/operations?search=1");
    const field = page.getByRole("dialog", { name: "Search" }).getByRole("textbox", { name: "Search" });
    await field.fill("launch");
    await expect(page.locator(".search-row").nth(1)).toBeVisible();
    await page.waitForTimeout(600);
  }),

  "account-settings": at("/acme?settings=general", (page) => page.getByRole("dialog", { name: "Settings" }).locator("iframe")),
  ...Object.fromEntries(
    ["General", "Design", "Members", "Approvals", "Sharing", "Usage"].flatMap((section) => [
      [`settings-scene-${section.toLowerCase()}`, launchPlan(settingsSection("More actions", "Scene settings", section))],
      [`settings-world-${section.toLowerCase()}`, at("/acme", (page) => page.locator(".root-picker-trigger"), settingsSection("More actions", "Scene settings", section))],
    ]),
  ),

  "conversation-echo": conversation({ turns: [] }, (page) => page.getByText("You said: Go on")),
  "conversation-cells-turn": conversation({ script: "cells-turn" }, (page) => page.getByText("up to date.")),
  "conversation-glances": conversation({ script: "glances" }, (page) => page.locator('[data-card="ast_live_site"]')),
  "conversation-transfer": conversation(
    turn([
      { text: "Ready to pay. " },
      {
        suspend: {
          id: "call_t",
          name: "wise_send",
          title: "Send money",
          input: { recipient: "Ana Ruiz", targetAmount: 250, targetCurrency: "EUR", sourceCurrency: "USD", reference: "Rent May" },
          card: { as: "pay", to: "recipient", shown: { send: "$272.40", fee: "1.40 USD", rate: "1 USD = 0.92 EUR", site: "Wise" } },
        },
      },
    ]),
    (page) => page.locator(".tovrel-chat-transfer"),
  ),
  "conversation-payment": conversation(
    turn([
      { suspend: { id: "call_p", name: "browser_pay", input: { label: "Place order", what: "The blue mug", amount: "$18" }, card: { as: "pay", shown: { total: "$19.99", says: "Pay now", site: "mugs.example" } } } },
    ]),
    (page) => page.getByText("The blue mug"),
  ),
  "conversation-query": conversation(
    turn([{ suspend: { id: "call_q", name: "postgres_execute", title: "Run SQL", input: { sql: "UPDATE logs SET kept = true WHERE age > 30" }, card: { as: "query" } } }]),
    (page) => page.locator(".tovrel-chat-query"),
  ),
  "conversation-mail": conversation(
    turn([
      {
        suspend: {
          id: "call_m",
          name: "mail_send",
          title: "Send mail",
          input: { to: "Ana Ruiz <ana@x.io>", subject: "Plan", body: "<p>Hello <b>Ana</b></p>", urgent: false },
          formats: { body: { media: "text/html" } },
          card: { as: "message", to: "to", subject: "subject", body: "body", choice: { field: "urgent", on: "Urgent", off: "Normal" } },
        },
      },
    ]),
    (page) => page.locator(".tovrel-chat-draft.is-message"),
  ),
  "conversation-handoff": conversation(
    turn([
      {
        suspend: {
          id: "call_h",
          name: "hand_off",
          form: "handoff",
          input: { phone: "+1 555 0100", text: "See you at 6", sender: "You" },
          card: { as: "message", to: "phone", body: "text", sentBy: "sender", waitsForReply: true },
        },
      },
    ]),
    (page) => page.locator(".tovrel-chat-handoff"),
  ),
  "conversation-question": conversation(
    turn([{ suspend: { id: "call_ask", name: "ask_user", form: "question", input: { questions }, card: { as: "question" } } }]),
    (page) => page.locator(".tovrel-chat-ask"),
  ),
  "conversation-credential": conversation(
    turn([
      { text: "I need a key. " },
      { suspend: { id: "call_cred", name: "request_credentials", input: { collect_token: "req_gallery", why: "To read your deals" }, form: "secret", card: { as: "sign_in" } } },
    ]),
    (page) => page.locator(".tovrel-chat-cred"),
  ),
  "conversation-approval": conversation(
    turn([{ text: "May I? " }, { suspend: { id: "call_mail", name: "send_email", input: { to: "ada" } } }]),
    (page) => page.locator(".tovrel-chat-tool-approve"),
  ),
  "conversation-credits": conversation(turn([{ text: "Let me " }, { fail: { message: "You are out of credits", type: "billing" } }]), (page) => page.locator(".tovrel-chat-credits")),
  "conversation-failed": conversation(turn([{ text: "Let me look. " }, { fail: { message: "The model did not answer." } }]), (page) => page.locator(".tovrel-chat-error")),
  "conversation-plan-held": conversation({ script: "plan-follow-up-held" }, (page) => page.locator(".tovrel-chat-cu")),
  "conversation-plan-venue": conversation({ script: "plan-venue-check" }, (page) => page.locator(".tovrel-chat-cu-dh-now")),
  "conversation-plan-brief": conversation({ script: "plan-brief-stops" }, (page) => page.locator(".tovrel-chat-cu-head")),

  "public-page": async (step) => {
    const answer = await step.request.post("/__test/share", { data: { sceneId: "scn_launch", cellIds: ["ast_press", "ast_brief", "ast_milestones", "ast_checklist"] } });
    expect(answer.ok()).toBe(true);
    const { url } = (await answer.json()) as { url: string };
    await step.page.goto(url);
    await expect(step.page.getByRole("heading", { name: "Launch plan" })).toBeVisible();
  },
  demo: async ({ page }) => {
    await page.goto("/?demo=1");
    await expect(page.getByRole("heading", { level: 1 })).toHaveText("Tovrel itself");
  },
};

test.use({ timezoneId: "UTC", locale: "en-US", viewport: SIZES[SIZES.length - 1] });
test.beforeEach(async ({ request }) => resetService(request));

async function shoot(page: Page, name: string, scheme: Scheme): Promise<void> {
  mkdirSync(OUT, { recursive: true });
  for (const size of SIZES) {
    await page.setViewportSize(size);
    // Two frames and a breath after the resize: layout, then what measured it.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await page.waitForTimeout(250);
    await page.screenshot({ path: path.join(OUT, screenFile(name, size, scheme)), animations: "disabled", caret: "hide" });
  }
}

for (const [name, setup] of Object.entries(screens)) {
  for (const scheme of SCHEMES) {
    test(`${name} ${scheme}`, async ({ page, request, baseURL }) => {
      await page.emulateMedia({ colorScheme: scheme });
      await setup({ page, request, baseURL: baseURL! });
      await page.evaluate(() => document.fonts.ready);
      await shoot(page, name, scheme);
    });
  }
}
