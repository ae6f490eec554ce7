// What the conversation view needs beyond turns: a job history filled in one step (given messages
// or a generated transcript of every part kind), small files that messages can point at, and the
// video poster frame.
import type { Env as HonoEnv, Hono } from "hono";
import type { Json } from "./records.ts";
import { BadRequest, isObject, newId } from "./store.ts";
import type { Message, Part } from "./turnScripts.ts";

const MAX_GENERATED = 5_000;

// A 1×1 PNG: enough for an image to load and a poster to show.
const PIXEL = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

const FIXTURE_TYPES: Record<string, string> = {
  png: "image/png",
  mp4: "video/mp4",
  mov: "video/quicktime",
  mp3: "audio/mpeg",
  pdf: "application/pdf",
};

/** Checks a history step's argument: `messages` (a list) or `generate` (a count), not both. */
export function checkHistory(arg: unknown): boolean {
  if (!isObject(arg)) return false;
  const given = Array.isArray(arg.messages);
  const generated = Number.isInteger(arg.generate) && (arg.generate as number) > 0 && (arg.generate as number) <= MAX_GENERATED;
  return given !== generated;
}

function givenMessage(value: unknown, index: number): Message {
  if (!isObject(value) || (value.role !== "user" && value.role !== "assistant") || !Array.isArray(value.parts)) {
    throw new BadRequest(`history message ${index} needs role user or assistant and parts`);
  }
  return {
    ...(value as unknown as Message),
    id: typeof value.id === "string" ? value.id : newId("msg_"),
    createdAt: typeof value.createdAt === "string" ? value.createdAt : new Date().toISOString(),
  };
}

/** A transcript of `count` messages, a minute apart and ending a minute ago, cycling through every part kind. */
export function generatedHistory(count: number, base: string, now = Date.now()): Message[] {
  const messages: Message[] = [];
  for (let i = 0; i < count; i++) {
    const createdAt = new Date(now - (count - i) * 60_000).toISOString();
    if (i % 2 === 0) {
      const parts: Part[] = [{ type: "text", text: `Question ${i}: what about item ${i}? See https://example.com/items/${i}` }];
      if (i % 10 === 0) parts.push({ type: "file", url: `${base}/__fixtures/chat/photo-${i}.png` });
      messages.push({ id: `hist_${i}`, role: "user", parts, createdAt });
      continue;
    }
    const kind = (i >> 1) % 4;
    const parts: Part[] = [];
    if (kind === 1) parts.push({ type: "reasoning", text: `Looking at item ${i}.\n\nChecking the totals.` });
    if (kind === 2) parts.push({ type: "tool", tool: { id: `call_hist_${i}`, name: "search", input: { q: `item ${i}` }, status: "completed", output: { results: [{ title: `Item ${i}` }] } } });
    if (kind === 3) parts.push({ type: "file", url: `${base}/__fixtures/chat/report-${i}.pdf` });
    parts.push({
      type: "text",
      text: `Answer ${i}: **item ${i}** costs $${i}.50.\n\n| field | value |\n|---|---|\n| id | ${i} |\n\nThe area is $\\pi r^2$.`,
    });
    messages.push({ id: `hist_${i}`, role: "assistant", parts, createdAt });
  }
  return messages;
}

/** The messages a history step puts into a job, ahead of the message that started the turn. */
export function historyMessages(arg: Json, base: string): Message[] {
  if (Array.isArray(arg.messages)) return arg.messages.map(givenMessage);
  return generatedHistory(arg.generate as number, base);
}

export function mountChatHistory<E extends HonoEnv>(app: Hono<E>): void {
  // Any name with a known extension answers a small file of that type.
  app.get("/__fixtures/chat/:name", (c) => {
    const name = c.req.param("name");
    const type = FIXTURE_TYPES[name.split(".").pop()?.toLowerCase() ?? ""];
    if (!type) return c.json({ error: "no such fixture" }, 404);
    const body = type === "image/png" ? PIXEL : Buffer.from(`fixture ${name}\n`);
    return c.body(new Uint8Array(body), 200, { "Content-Type": type, "Cache-Control": "no-store" });
  });

  // The poster frame of a video: the service would cut it from the video at `t`; here every
  // video's frame is the same picture.
  app.get("/v/frame", (c) => {
    const url = c.req.query("url");
    if (!url || !/^https?:\/\//i.test(url)) return c.json({ error: "url must be an http or https address" }, 400);
    return c.body(new Uint8Array(PIXEL), 200, { "Content-Type": "image/png", "Cache-Control": "no-store" });
  });
}
