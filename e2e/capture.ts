// Chromium's fake capture devices for flows that record: a camera, a screen and a microphone
// that plays a 440 Hz tone written by the flow itself.
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { expect, type Page } from "@playwright/test";
import { seedStorage, type LoggedRequest } from "./support.ts";

export const BASE_ARGS = ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync"];

// Five seconds of a 440 Hz tone, 16-bit mono WAV, as the fake microphone's sound.
export function toneWav(file: string, hz = 440, rate = 48_000, seconds = 5): string {
  const samples = rate * seconds;
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i++) data.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * 12_000), i * 2);
  const header = Buffer.alloc(44);
  header.write("RIFF", 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write("WAVE", 8);
  header.write("fmt ", 12);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write("data", 36);
  header.writeUInt32LE(data.length, 40);
  writeFileSync(file, Buffer.concat([header, data]));
  return file;
}

export const tone = toneWav(path.join(tmpdir(), `tovrel-e2e-tone-${process.pid}.wav`));
export const fakeDevices = (ui: string) => ({
  launchOptions: {
    executablePath: "/usr/bin/chromium",
    args: [...BASE_ARGS, "--use-fake-device-for-media-stream", ui, `--use-file-for-fake-audio-capture=${tone}`],
  },
});

// The scene's own composer; the job sheet has a second one under its chat page.
export const sceneComposer = (page: Page) => page.locator('[data-part-drop="composer"]');
export const messageBox = (page: Page) => sceneComposer(page).getByRole("textbox", { name: "Message" });

export async function openScene(page: Page, token: string, address = "/acme/launch-plan") {
  await seedStorage(page, { "tovrel.token": token });
  await page.goto(address);
  await expect(messageBox(page)).toBeEnabled();
}

export const posts = (log: LoggedRequest[], pathname: string) => log.filter((r) => r.method === "POST" && r.path === pathname);

