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
  // Two seconds of sound, recorded in real time, on a machine that may be busy.
  test.slow();
  await page.addInitScript(() => {
    delete (window as { MediaRecorder?: unknown }).MediaRecorder;
    // Keeps the recording the page hands to the service, to read it back.
    const append = Object.getOwnPropertyDescriptor(FormData.prototype, "append")!.value as (this: FormData, ...args: unknown[]) => void;
    FormData.prototype.append = function (this: FormData, ...args: unknown[]) {
      if (args[0] === "audio") (window as { sentAudio?: unknown }).sentAudio = args[1];
      append.apply(this, args);
    };
  });
  await openScene(page, await devToken(request));
  expect(await page.evaluate(() => typeof window.MediaRecorder)).toBe("undefined");
  expect((await request.post("/__test/transcripts", { data: { texts: ["Spoken without a recorder"] } })).ok()).toBe(true);
  await sceneComposer(page).getByRole("button", { name: "Voice input" }).click();
  const stop = page.getByRole("button", { name: "Tap to transcribe (Esc to cancel)" });
  await expect(stop).toHaveText(/^0:0[2-9]$/, { timeout: 10_000 });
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
  const wav = await page.evaluate(async () => {
    const file = (window as { sentAudio?: Blob }).sentAudio!;
    const view = new DataView(await file.arrayBuffer());
    const samples = new Int16Array(view.buffer, 44, view.getUint32(40, true) / 2);
    // The tone's pitch in each tenth of a second, by its zero crossings (88 for 440 Hz), so the
    // rate is right; a loaded machine may drop sound here and there, never most of it.
    let inTune = 0;
    for (let at = 0; at + 1_600 <= samples.length; at += 1_600) {
      let crossings = 0;
      for (let i = at + 1; i < at + 1_600; i++) if (samples[i - 1] < 0 !== samples[i] < 0) crossings++;
      if (Math.abs(crossings - 88) <= 3) inTune++;
    }
    return { format: [view.getUint16(20, true), view.getUint16(22, true), view.getUint32(24, true), view.getUint16(34, true)], length: samples.length, tenths: Math.floor(samples.length / 1_600), inTune };
  });
  expect(wav.format).toEqual([1, 1, 16_000, 16]);
  expect(wav.length).toBeGreaterThanOrEqual(2 * 16_000 - 1_600);
  expect(wav.inTune).toBeGreaterThanOrEqual(wav.tenths / 2);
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
