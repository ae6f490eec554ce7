// The scene's composer against dev-service: drafts, mentions, uploads held by the service, a
// schedule the service refuses, the schedule picker, and files dropped or pasted on the scene.
import { expect, test, type Page } from "@playwright/test";
import { messageBox as box, sceneComposer, openScene, posts } from "./capture.ts";
import { devToken, requestLog, resetService } from "./support.ts";

test.beforeEach(async ({ request }) => resetService(request));

test.describe("writing", () => {
  test("a draft survives a reload, a mention inserts the handle, and Enter waits for a held upload", async ({ page, request }) => {
    await openScene(page, await devToken(request));
    await box(page).fill("Draft for later");
    await page.reload();
    await expect(box(page)).toHaveValue("Draft for later");

    await box(page).fill("");
    await box(page).pressSequentially("Ask @ad");
    const menu = page.getByRole("listbox", { name: "Tag someone" });
    await expect(menu.getByRole("option")).toHaveText([/Ada Park\s*@adapark/]);
    await box(page).press("Enter");
    await expect(box(page)).toHaveValue("Ask @adapark ");
    await expect(menu).toBeHidden();

    expect((await request.post("/__test/hold", { data: { method: "POST", path: "/api/uploads/presign" } })).ok()).toBe(true);
    await sceneComposer(page).getByLabel("File", { exact: true }).setInputFiles({ name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("meeting notes") });
    const row = sceneComposer(page).locator(".composer-attachment", { hasText: "notes.txt" });
    await expect(row.locator(".composer-attachment-progress")).toHaveText("…");
    await box(page).pressSequentially("please");
    await box(page).press("Enter");
    await expect(box(page)).toHaveValue("Ask @adapark please");
    await expect(page.locator(".job-sheet-bubble")).toHaveCount(0);

    expect((await request.delete("/__test/hold")).ok()).toBe(true);
    await expect(row.locator(".composer-attachment-progress")).toHaveCount(0);
    await expect(row).toContainText("13 B");
    // The scene reopens its last job in the column; close it so the new job's message shows there.
    const close = page.getByRole("complementary", { name: "Job" }).getByRole("button", { name: "Close" });
    if (await close.isVisible()) await close.click();
    await box(page).press("Enter");
    await expect(page.locator("iframe.job-sheet-frame")).toHaveAttribute("src", /\/v2-chat\/[^?]+\?apiKey=/);
    await expect(box(page)).toHaveValue("");
    await expect(sceneComposer(page).locator(".composer-attachment")).toHaveCount(0);

    const presigns = posts(await requestLog(request), "/api/uploads/presign");
    expect(presigns.map((r) => (r.body as { filename: string }).filename)).toEqual(["notes.txt"]);
  });

  test("the agent picker groups the scene's agents and remembers the one picked", async ({ page, request }) => {
    await openScene(page, await devToken(request));
    const picker = sceneComposer(page).getByRole("button", { name: "Agent" });
    await expect(picker).toHaveText("Auto");
    await picker.click();
    const menu = page.getByRole("menu", { name: "Agents" });
    await expect(menu.locator(".composer-agent-heading")).toHaveText(["Recommended", "More models", "Reasoning", "Code"]);
    await menu.getByRole("menuitemradio", { name: /Hard problems/ }).click();
    await expect(menu).toBeHidden();
    await expect(picker).toHaveText("Hard problems");
    expect(await page.evaluate(() => localStorage.getItem("tovrel.composer.agentId"))).toBe("agt_deep");
    await page.reload();
    await expect(picker).toHaveText("Auto");
  });

  test("a schedule the service refuses puts the text and the schedule back", async ({ page, request }) => {
    await openScene(page, await devToken(request));
    expect((await request.post("/__test/fail", { data: { method: "POST", path: "/api/subscriptions", status: 503, body: { error: "Schedules are resting" } } })).ok()).toBe(true);
    await box(page).fill("Morning digest");
    await sceneComposer(page).getByRole("button", { name: "Schedule this job" }).click();
    const picker = page.getByRole("dialog", { name: "Schedule" });
    await picker.getByRole("button", { name: "Every day" }).click();
    await picker.getByRole("button", { name: "Done" }).click();
    await expect(sceneComposer(page).getByRole("button", { name: "Schedule this job" })).toHaveText(/Daily/);
    await box(page).press("Enter");
    await expect(page.getByText("Schedules are resting")).toBeVisible();
    await expect(box(page)).toHaveValue("Morning digest");
    await expect(sceneComposer(page).getByRole("button", { name: "Schedule this job" })).toHaveText(/Daily/);
    expect(posts(await requestLog(request), "/api/subscriptions")).toHaveLength(1);
  });
});

test.describe("the schedule picker from the composer", () => {
  test.use({ timezoneId: "Europe/Berlin" });

  test("Every day previews its next runs, reads Daily on the chip, and makes the subscription in Berlin time", async ({ page, request }) => {
    await openScene(page, await devToken(request));
    await box(page).fill("Morning digest");
    await sceneComposer(page).getByRole("button", { name: "Schedule this job" }).click();
    const picker = page.getByRole("dialog", { name: "Schedule" });
    await picker.getByRole("button", { name: "Every day" }).click();
    await expect(picker.getByText("Next runs")).toBeVisible();
    await expect(picker.locator(".schedule-preview-row")).toHaveCount(3);
    const previews = posts(await requestLog(request), "/api/schedule/preview");
    expect(previews.map((r) => r.body)).toEqual([{ cron: "TZ=Europe/Berlin 0 9 * * *" }]);
    await picker.getByRole("button", { name: "Done" }).click();
    await expect(sceneComposer(page).getByRole("button", { name: "Schedule this job" })).toHaveText(/Daily/);

    await box(page).press("Enter");
    await expect(page.locator(".schedule-tile", { hasText: "Morning digest" })).toBeVisible();
    const created = posts(await requestLog(request), "/api/subscriptions");
    expect(created.map((r) => r.body)).toEqual([
      {
        graders: ["always"],
        scene_id: "scn_launch",
        stream: "timer:TZ=Europe/Berlin 0 9 * * *",
        run: { prompt: "Morning digest", schedule: { cron: "TZ=Europe/Berlin 0 9 * * *" } },
        enabled: true,
      },
    ]);
  });

  test("a weekday schedule opens as Custom cron with its expression", async ({ page, request }) => {
    const token = await devToken(request);
    const made = await request.post("/api/subscriptions", {
      headers: { Authorization: `Bearer ${token}` },
      data: { scene_id: "scn_launch", stream: "timer:0 9 * * 1-5", run: { prompt: "Weekday standup", schedule: { cron: "0 9 * * 1-5" } }, enabled: true },
    });
    expect(made.ok()).toBe(true);
    await openScene(page, token);
    await page.locator(".schedule-tile", { hasText: "Weekday standup" }).getByTitle("Edit schedule").click();
    await expect(sceneComposer(page).locator(".composer-editing")).toContainText("Editing: ");
    await expect(box(page)).toHaveValue("Weekday standup");
    await sceneComposer(page).getByRole("button", { name: "Schedule this job" }).click();
    const picker = page.getByRole("dialog", { name: "Schedule" });
    await expect(picker.getByRole("button", { name: "Custom cron" })).toHaveAttribute("aria-pressed", "true");
    await expect(picker.getByLabel("Cron expression")).toHaveValue("0 9 * * 1-5");
  });
});

test.describe("files on the scene", () => {
  // Hands the page files as a drop or a paste would, with a DataTransfer made in the page.
  async function handOver(page: Page, selector: string, kind: "drop" | "paste", files: { name: string; type: string; text: string }[]) {
    await page.evaluate(
      ({ selector, kind, files }) => {
        const target = document.querySelector(selector)!;
        const transfer = new DataTransfer();
        for (const f of files) transfer.items.add(new File([f.text], f.name, { type: f.type }));
        if (kind === "paste") {
          target.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
          return;
        }
        for (const type of ["dragenter", "dragover", "drop"])
          target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      },
      { selector, kind, files },
    );
  }

  test("dropped files become cells; an image pasted in the composer becomes an attachment and no cell", async ({ page, request }) => {
    await openScene(page, await devToken(request));
    await handOver(page, ".scene-body", "drop", [
      { name: "budget.csv", type: "text/csv", text: "a,b\n1,2\n" },
      { name: "plan.txt", type: "text/plain", text: "the plan" },
    ]);
    await expect(page.locator("[data-asset-id]", { hasText: "budget.csv" })).toBeVisible();
    await expect(page.locator("[data-asset-id]", { hasText: "plan.txt" })).toBeVisible();
    await expect(page.locator(".pending-upload")).toHaveCount(0);
    const made = posts(await requestLog(request), "/api/scenes/scn_launch/assets").map((r) => (r.body as { name: string; type: string }).name);
    expect(made.sort()).toEqual(["budget.csv", "plan.txt"]);

    await box(page).click();
    await handOver(page, ".composer textarea", "paste", [{ name: "shot.png", type: "image/png", text: "\x89PNG" }]);
    const row = sceneComposer(page).locator(".composer-attachment", { hasText: "shot.png" });
    await expect(row).toBeVisible();
    await expect(row.locator(".composer-attachment-progress")).toHaveCount(0);
    await page.waitForTimeout(300);
    expect(posts(await requestLog(request), "/api/scenes/scn_launch/assets")).toHaveLength(2);
    await expect(page.locator("[data-asset-id]", { hasText: "shot.png" })).toHaveCount(0);
  });
});
