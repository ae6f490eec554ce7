// The scene's composer against dev-service: drafts, mentions, uploads held by the service, a
// schedule the service refuses, the schedule picker, and files dropped or pasted on the scene.
import { expect, test, type Page } from "./fixtures.ts";
import { messageBox as box, sceneComposer, openScene, posts } from "./capture.ts";
import { devToken, logged, requestLog, resetService } from "./support.ts";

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
  // The picker's preview waits on the page's clock, and the new schedule's run takes the service 3 s.
  test.describe.configure({ timeout: 40_000 });

  const chip = (page: Page) => sceneComposer(page).getByRole("button", { name: "Schedule this job" });
  const berlinTime = new Intl.DateTimeFormat("en-GB", { timeZone: "Europe/Berlin", hour: "2-digit", minute: "2-digit" });

  test("every day at 09:30 in Berlin: one preview after the last of several changes, Daily on the chip, the subscription, its countdown and a run", async ({ page, request }) => {
    // The page's timers run on a clock the flow holds still while it edits, so it can tell when the preview is asked.
    await page.clock.install();
    await openScene(page, await devToken(request));
    await box(page).fill("Morning digest");
    await chip(page).click();
    const picker = page.getByRole("dialog", { name: "Schedule" });
    await expect(picker.getByRole("button", { name: "Now" })).toHaveAttribute("aria-pressed", "true");

    await page.clock.pauseAt(Date.now() + 1000);
    await picker.getByRole("button", { name: "Every week" }).click();
    await picker.getByRole("button", { name: "Every day" }).click();
    await picker.getByLabel("Time").fill("07:45");
    await picker.getByLabel("Time").fill("09:30");
    await page.clock.runFor(349);
    await page.waitForTimeout(300);
    const previews = async () => posts(await requestLog(request), "/api/schedule/preview").map((r) => r.body);
    expect(await previews()).toEqual([]);
    const answered = page.waitForResponse((r) => r.url().endsWith("/api/schedule/preview"));
    await page.clock.runFor(1);
    const { runs } = (await (await answered).json()) as { runs: string[] };
    await page.clock.resume();
    expect(await previews()).toEqual([{ cron: "TZ=Europe/Berlin 30 9 * * *" }]);
    expect(runs.map((run) => berlinTime.format(new Date(run)))).toEqual(Array(5).fill("09:30"));

    await expect(picker.getByText("Next runs")).toBeVisible();
    await expect(picker.locator(".schedule-preview-row")).toHaveCount(3);
    for (const row of await picker.locator(".schedule-preview-at").all()) await expect(row).toHaveText(/\b9:30\sAM$/);
    await picker.getByRole("button", { name: "Done" }).click();
    await expect(chip(page)).toHaveText(/Daily/);
    await page.waitForTimeout(500);
    expect(await previews()).toHaveLength(1);

    const made = page.waitForResponse((r) => r.url().endsWith("/api/subscriptions") && r.request().method() === "POST");
    await box(page).press("Enter");
    const { id } = (await (await made).json()) as { id: string };
    const tile = page.locator(".schedule-tile", { hasText: "Morning digest" });
    await expect(tile).toBeVisible();
    const created = posts(await requestLog(request), "/api/subscriptions");
    expect(created.map((r) => r.body)).toEqual([
      {
        graders: ["always"],
        scene_id: "scn_launch",
        stream: "timer:TZ=Europe/Berlin 30 9 * * *",
        run: { prompt: "Morning digest", schedule: { cron: "TZ=Europe/Berlin 30 9 * * *" } },
        enabled: true,
      },
    ]);

    // The countdown runs to the next 09:30 in Berlin, then, under 150 s away, moves every second.
    const countdown = tile.locator(".schedule-tile-countdown");
    const shown = countdownMinutes((await countdown.textContent()) ?? "");
    const next = runs.map((run) => Date.parse(run)).find((at) => at > Date.now())!;
    expect(Math.abs(shown - (next - Date.now()) / 60_000)).toBeLessThan(2);
    expect((await request.post("/__test/schedules", { data: { id, nextInSeconds: 118 } })).ok()).toBe(true);
    await expect(countdown).toHaveText(/^in 11\ds$/);
    const first = await countdown.textContent();
    await expect(countdown).not.toHaveText(first!, { timeout: 2500 });

    await tile.getByRole("button", { name: "Schedule actions" }).click();
    await page.getByRole("menu").getByRole("menuitem", { name: "View Runs" }).click();
    const sheet = page.getByRole("dialog", { name: "Morning digest" });
    await expect(sheet.getByText("No runs yet")).toBeVisible();
    await sheet.getByRole("button", { name: "Run Now" }).click();
    await expect(sheet.locator(".schedule-run.running")).toHaveCount(1);
    await expect(sheet.locator(".schedule-run.done")).toHaveCount(1, { timeout: 8000 });
    await expect(sheet.locator(".schedule-run")).toHaveCount(1);
    const triggers = (await requestLog(request)).filter((r) => r.method === "POST" && r.path.endsWith("/trigger"));
    expect(triggers.map((r) => [r.path, r.body])).toEqual([[`/api/subscriptions/${id}/trigger`, {}]]);
  });

  test("a weekday schedule opens as Custom cron with its expression, and Done keeps it", async ({ page, request }) => {
    const token = await devToken(request);
    const made = await request.post("/api/subscriptions", {
      headers: { Authorization: `Bearer ${token}` },
      data: { scene_id: "scn_launch", stream: "timer:0 9 * * 1-5", run: { prompt: "Weekday standup", schedule: { cron: "0 9 * * 1-5" } }, enabled: true },
    });
    expect(made.ok()).toBe(true);
    const { id } = (await made.json()) as { id: string };
    await openScene(page, token);
    const tile = page.locator(".schedule-tile", { hasText: "Weekday standup" });
    await expect(tile).toContainText("Weekdays at 09:00");
    const openPicker = async () => {
      await tile.getByTitle("Edit schedule").click();
      await expect(sceneComposer(page).locator(".composer-editing")).toContainText("Editing: ");
      await expect(box(page)).toHaveValue("Weekday standup");
      await chip(page).click();
      const picker = page.getByRole("dialog", { name: "Schedule" });
      await expect(picker.getByRole("button", { name: "Custom cron" })).toHaveAttribute("aria-pressed", "true");
      await expect(picker.getByLabel("Cron expression")).toHaveValue("0 9 * * 1-5");
      return picker;
    };
    await (await openPicker()).getByRole("button", { name: "Done" }).click();
    await expect(chip(page)).toHaveText(/Weekly/);

    await box(page).press("Enter");
    await expect(sceneComposer(page).locator(".composer-editing")).toHaveCount(0);
    const saved = await logged(request, (log) => log.filter((r) => r.method === "PATCH" && r.path === `/api/subscriptions/${id}`), 1);
    expect(saved.map((r) => r.body)).toEqual([{ stream: "timer:0 9 * * 1-5", run: { prompt: "Weekday standup", schedule: { cron: "0 9 * * 1-5" } }, enabled: true }]);
    await expect(tile).toContainText("Weekdays at 09:00");
    await openPicker();
  });
});

// The minutes a tile's countdown ("in 45s", "in 12m", "in 3h 5m", "in 2d 4h") stands for.
function countdownMinutes(text: string): number {
  const parts = /^in (?:(\d+)d )?(?:(\d+)h ?)?(?:(\d+)m)?(?:(\d+)s)?$/.exec(text);
  if (!parts) throw new Error(`not a countdown: ${text}`);
  const [days, hours, minutes, seconds] = parts.slice(1).map((n) => Number(n ?? 0));
  return days * 1440 + hours * 60 + minutes + seconds / 60;
}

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
