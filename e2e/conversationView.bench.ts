// Figures for the conversation view with 1,000 messages: typing latency beside an empty
// transcript, main-thread time and rows drawn per streamed delta, and snapshot to painted list.
import { test, type APIRequestContext, type Page } from "./fixtures.ts";
import { devToken, resetService, seedStorage } from "./support.ts";
import { percentile } from "./screens/screen.ts";

const HISTORY = 1_000;
const DELTAS = 60;
const KEYS = 80;

type Window = {
  __tovrelRenderCounts?: { renderParts: number };
  __latencies?: number[];
  __snapshotAt?: number;
  __newestAt?: number;
  __paintedAt?: number;
};

const ms = (value: number) => `${value.toFixed(1)} ms`;

async function open(page: Page, request: APIRequestContext) {
  await resetService(request);
  await page.addInitScript((HISTORY) => {
    // The time the job's snapshot arrived, the first frame after the list shows its newest
    // message, and the first frame after the list holds all of it.
    const w = window as Window;
    const fetch = window.fetch.bind(window);
    window.fetch = async (...args) => {
      const answer = await fetch(...args);
      if (/\/v2\/jobs\/[^/?]+(\?|$)/.test(String(args[0] instanceof Request ? args[0].url : args[0]))) {
        const body = await answer.clone().text();
        if (body.length > 100_000) w.__snapshotAt = performance.now();
      }
      return answer;
    };
    const frameAfter = (done: () => void) => requestAnimationFrame(() => setTimeout(done));
    new MutationObserver(() => {
      if (w.__snapshotAt === undefined || w.__paintedAt !== undefined) return;
      if (w.__newestAt === undefined && document.querySelector(`[data-message-id="hist_${HISTORY - 1}"]`))
        frameAfter(() => (w.__newestAt ??= performance.now()));
      if (document.querySelectorAll(".tovrel-chat-msg").length < 1_000) return;
      frameAfter(() => (w.__paintedAt ??= performance.now()));
    }).observe(document, { childList: true, subtree: true });
  }, HISTORY);
  await seedStorage(page, { "tovrel.token": await devToken(request) });
  await page.goto("/?v2chat=scn_launch");
}

async function typingLatency(page: Page): Promise<number[]> {
  const box = page.getByRole("textbox", { name: "Message" });
  await box.click();
  await page.evaluate(() => {
    const w = window as Window;
    w.__latencies = [];
    document.addEventListener("keydown", (event) => {
      const start = event.timeStamp;
      requestAnimationFrame(() => setTimeout(() => w.__latencies!.push(performance.now() - start)));
    });
  });
  await page.keyboard.type("a".repeat(KEYS), { delay: 30 });
  await page.waitForTimeout(200);
  const values = await page.evaluate(() => (window as Window).__latencies!);
  await box.fill("");
  return values;
}

test("conversation view with 1,000 messages", async ({ page, request }) => {
  const lines: string[] = [];
  const report = (line: string) => {
    lines.push(line);
    console.log(line);
  };

  await open(page, request);
  const empty = await typingLatency(page);

  const stream = Array.from({ length: DELTAS }, (_, i) => [{ pause: 40 }, { text: `word${i} ` }]).flat();
  const script = { turns: [{ jobId: "job_bench", steps: [{ history: { generate: HISTORY } }, { text: "Loaded." }] }, { steps: stream }] };
  await request.post("/__test/agent", { data: script });
  await page.getByRole("textbox", { name: "Message" }).fill("load");
  await page.keyboard.press("Enter");
  // Polled slowly: the page's own timestamps measure, and the waiting must not load its thread.
  await page.waitForFunction(() => (window as Window).__paintedAt !== undefined, undefined, { polling: 1_000, timeout: 120_000 });
  const [newest, painted] = await page.evaluate(() => {
    const w = window as Window;
    return [w.__newestAt! - w.__snapshotAt!, w.__paintedAt! - w.__snapshotAt!];
  });
  const full = await typingLatency(page);

  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const taskTime = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return (metrics.find((m) => m.name === "TaskDuration")?.value ?? 0) * 1000;
  };
  await page.getByRole("textbox", { name: "Message" }).fill("stream");
  await page.keyboard.press("Enter");
  // Counted between the first and the last delta, so the start and end of the turn stay out.
  await page.waitForFunction(() => document.body.textContent?.includes("word0"), undefined, { polling: 20 });
  await page.evaluate(() => ((window as Window).__tovrelRenderCounts!.renderParts = 0));
  const before = await taskTime();
  await page.waitForFunction((last) => document.body.textContent?.includes(last), `word${DELTAS - 1}`, { polling: 20, timeout: 60_000 });
  const mainThread = (await taskTime()) - before;
  const rows = await page.evaluate(() => (window as Window).__tovrelRenderCounts!.renderParts);

  report(`typing, empty transcript: p50 ${ms(percentile(empty, 50))}, p95 ${ms(percentile(empty, 95))}, max ${ms(Math.max(...empty))}`);
  report(`typing, ${HISTORY} messages: p50 ${ms(percentile(full, 50))}, p95 ${ms(percentile(full, 95))}, max ${ms(Math.max(...full))} (aim: within one 16.7 ms frame)`);
  report(`streamed delta, ${HISTORY} messages: ${ms(mainThread / (DELTAS - 1))} main-thread time, ${(rows / (DELTAS - 1)).toFixed(2)} rows drawn per delta (aim: one row)`);
  report(`snapshot of ${HISTORY} messages to its newest rows painted: ${ms(newest)}; to every row painted: ${ms(painted)}`);
});
