// The meeting flows' shared parts: a microphone that plays a written tone, and dev-service's
// meeting reports and controls.
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { expect, type APIRequestContext } from "@playwright/test";
import type { MeetingReport } from "../dev-service/meetings.ts";

// A 16-bit mono WAV of a sine; whole cycles per second, so the looping file has no seam.
export function writeToneWav(hz: number, seconds: number, rate = 48_000): string {
  const count = rate * seconds;
  const wav = Buffer.alloc(44 + count * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + count * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(1, 22);
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(count * 2, 40);
  for (let i = 0; i < count; i++) wav.writeInt16LE(Math.round(Math.sin((2 * Math.PI * hz * i) / rate) * 16_000), 44 + i * 2);
  const file = path.join(tmpdir(), `tovrel-e2e-tone-${hz}-${process.pid}.wav`);
  writeFileSync(file, wav);
  return file;
}

export function fakeMicrophoneArgs(wav: string, refuse = false): string[] {
  return [
    "--no-sandbox",
    "--disable-gpu",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--use-fake-device-for-media-stream",
    refuse ? "--use-fake-ui-for-media-stream=deny" : "--use-fake-ui-for-media-stream",
    `--use-file-for-fake-audio-capture=${wav}`,
  ];
}

export async function meetingReports(request: APIRequestContext): Promise<MeetingReport[]> {
  return (await (await request.get("/__test/meetings")).json()) as MeetingReport[];
}

export async function meetingControl(request: APIRequestContext, body: object): Promise<void> {
  const answer = await request.post("/__test/meetings", { data: body });
  expect(answer.ok(), await answer.text()).toBe(true);
}
