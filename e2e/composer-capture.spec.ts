// Voice and screen capture from the composer with Chromium's fake devices, the microphone
// playing a tone.
import { expect, test } from "./fixtures.ts";
import { fakeDevices, messageBox as box, openScene, posts, sceneComposer } from "./capture.ts";
import { devToken, requestLog, resetService } from "./support.ts";

test.use(fakeDevices("--use-fake-ui-for-media-stream"));

test.beforeEach(async ({ request }) => resetService(request));

test("a recording is sent as WebM and its transcript lands in the box", async ({ page, request }) => {
  await openScene(page, await devToken(request));
  expect((await request.post("/__test/transcripts", { data: { texts: ["Summarise the launch brief"] } })).ok()).toBe(true);
  await box(page).fill("Please");
  await sceneComposer(page).getByRole("button", { name: "Voice input" }).click();
  const stop = page.getByRole("button", { name: "Tap to transcribe (Esc to cancel)" });
  await expect(stop).toHaveText(/^0:0[1-9]$/, { timeout: 5000 });
  await expect(box(page)).toHaveAttribute("placeholder", "Listening…");
  await stop.click();
  await expect(box(page)).toHaveValue("Please Summarise the launch brief");
  await expect(sceneComposer(page).getByRole("button", { name: "Voice input" })).toBeEnabled();

  const sent = posts(await requestLog(request), "/api/transcribe");
  expect(sent).toHaveLength(1);
  const parts = (sent[0].body as { parts: Record<string, unknown>[] }).parts;
  expect(parts[0]).toMatchObject({ name: "audio", fileName: "voice.webm", type: expect.stringMatching(/^audio\/webm/) });
  expect(parts[0].firstBytes).toMatch(/^1a45dfa3/);
  expect(parts[0].size).toBeGreaterThan(100);
  expect(parts[1]).toEqual({ name: "orgId", value: "scn_acme" });
  expect(sent[0].authorization).toBe(`Bearer ${(await page.evaluate(() => localStorage.getItem("tovrel.token")))!}`);
});

test("without a media recorder the microphone's sound is sent as WAV and its transcript lands in the box", async ({ page, request }) => {
  await page.addInitScript(() => delete (window as { MediaRecorder?: unknown }).MediaRecorder);
  await openScene(page, await devToken(request));
  expect(await page.evaluate(() => typeof window.MediaRecorder)).toBe("undefined");
  expect((await request.post("/__test/transcripts", { data: { texts: ["Spoken without a recorder"] } })).ok()).toBe(true);
  await sceneComposer(page).getByRole("button", { name: "Voice input" }).click();
  const stop = page.getByRole("button", { name: "Tap to transcribe (Esc to cancel)" });
  await expect(stop).toHaveText(/^0:0[2-9]$/, { timeout: 6000 });
  const sending = page.waitForRequest((r) => r.method() === "POST" && new URL(r.url()).pathname === "/api/transcribe");
  await stop.click();
  await expect(box(page)).toHaveValue("Spoken without a recorder");

  const sent = posts(await requestLog(request), "/api/transcribe");
  expect(sent).toHaveLength(1);
  const audio = (sent[0].body as { parts: { fileName: string; type: string; size: number; firstBytes: string }[] }).parts[0];
  expect(audio).toMatchObject({ fileName: "voice.wav", type: "audio/wav" });
  // "RIFF", the length of what follows, "WAVE", "fmt ".
  const head = Buffer.from(audio.firstBytes, "hex");
  expect([head.toString("latin1", 0, 4), head.readUInt32LE(4), head.toString("latin1", 8, 16)]).toEqual(["RIFF", audio.size - 8, "WAVEfmt "]);

  // The file as it went out: 16 kHz mono 16-bit, two seconds and more of the fake microphone's tone.
  const body = (await sending).postDataBuffer()!;
  const wav = body.subarray(body.indexOf("RIFF"));
  expect([wav.readUInt16LE(22), wav.readUInt32LE(24), wav.readUInt16LE(34)]).toEqual([1, 16_000, 16]);
  const samples = new Int16Array(wav.buffer.slice(wav.byteOffset + 44, wav.byteOffset + 44 + wav.readUInt32LE(40)));
  expect(samples.length).toBeGreaterThanOrEqual(2 * 16_000 - 1_600);
  // Half a second from the middle, by its zero crossings: the tone's pitch, so the rate is right.
  const middle = samples.subarray(samples.length / 2 - 4_000, samples.length / 2 + 4_000);
  let crossings = 0;
  for (let i = 1; i < middle.length; i++) if (middle[i - 1] < 0 !== middle[i] < 0) crossings++;
  expect(Math.abs(crossings - 440)).toBeLessThan(20);
});

test("Escape cancels a recording before it closes anything else, and asks the service nothing", async ({ page, request }) => {
  await openScene(page, await devToken(request));
  // The scene reopens its last job in the column, which Escape would otherwise close.
  const jobColumn = page.getByRole("complementary", { name: "Job" });
  await expect(jobColumn).toBeVisible();
  await sceneComposer(page).getByRole("button", { name: "Voice input" }).click();
  await expect(page.getByRole("button", { name: "Tap to transcribe (Esc to cancel)" })).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(sceneComposer(page).getByRole("button", { name: "Voice input" })).toBeVisible();
  await expect(jobColumn).toBeVisible();
  await page.waitForTimeout(300);
  expect(posts(await requestLog(request), "/api/transcribe")).toHaveLength(0);
});

test("a recording whose screen and sound are uploaded arrives as an attachment", async ({ page, request }) => {
  await openScene(page, await devToken(request));
  await sceneComposer(page).getByRole("button", { name: "Record screen + voice" }).click();
  const stop = page.getByRole("button", { name: "Stop recording" });
  // Two seconds of the fake screen: on a busy machine its first second can bring no frame, and an
  // empty recording rightly leaves nothing to attach.
  await expect(stop).toHaveText(/^0:0[2-9]$/, { timeout: 6000 });
  await stop.click();
  const row = sceneComposer(page).locator(".composer-attachment", { hasText: /^.*screen-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}\.webm/ });
  await expect(row).toBeVisible();
  await expect(row.locator(".composer-attachment-progress")).toHaveCount(0, { timeout: 10_000 });
  await expect(row.locator(".composer-attachment-error")).toHaveCount(0);
  const presign = posts(await requestLog(request), "/api/uploads/presign");
  expect(presign.map((r) => (r.body as { contentType: string }).contentType)).toEqual([expect.stringMatching(/^video\/webm/)]);
  const uploads = (await (await request.get("/__test/uploads")).json()) as { puts: { size?: number; bytes?: number }[] };
  expect(uploads.puts.length).toBe(1);
});
