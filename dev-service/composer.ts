// The composer's area: the agents a scene offers and voice transcription. Transcripts come from a
// queue that flows fill through /__test/transcripts, else a fixed dev text.
import type { Context, Hono } from "hono";
import type { Json } from "./records.ts";
import { BadRequest, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

export const MAX_RECORDING_BYTES = 25 * 1024 * 1024;
export const DEV_TRANSCRIPT = "Dev transcript.";
export const UNREADABLE_RECORDING = "That recording could not be read.";

// Recommended slots point at engines; agents in sections show grouping and cost tiers.
const AGENTS: Json[] = [
  { id: "agt_auto", agent_id: "engine-auto", display_name: "Auto", cost_tier: "$", icon: "sparkles", color: "7A5AF8" },
  { id: "agt_swift", agent_id: "engine-swift", display_name: "Swift", cost_tier: "$", icon: "bolt", color: "#2DA44E" },
  { id: "agt_deep", agent_id: "engine-deep", display_name: "Deep Thinker", cost_tier: "$$$", icon: "brain", color: "BF3989", section: "Reasoning" },
  { id: "agt_coder", agent_id: "engine-coder", display_name: "Coder", cost_tier: "$$", icon: "chevron.left.slash.chevron.right", section: "Code" },
  { id: "agt_review", agent_id: "engine-review", display_name: "Reviewer", cost_tier: "$$", icon: "checkmark", color: "0969DA", section: "Code" },
];
const RECOMMENDED: Json[] = [
  { role: "everyday", agent_id: "engine-swift", label: "Everyday", description: "Quick answers and small changes" },
  { role: "hard", agent_id: "engine-deep", label: "Hard problems", description: "Takes longer, thinks harder" },
];

export class ComposerArea {
  transcripts: string[] = [];

  reset(): void {
    this.transcripts = [];
  }

  queue(body: Json): { queued: number } {
    const texts = body.texts;
    if (!Array.isArray(texts) || !texts.every((t) => typeof t === "string")) throw new BadRequest("texts must be a list of texts");
    this.transcripts.push(...texts);
    return { queued: this.transcripts.length };
  }

  next(): string {
    return this.transcripts.shift() ?? DEV_TRANSCRIPT;
  }
}

/** Whether the bytes open like a recording we can read: WebM (EBML), Ogg, WAV or MP4 (its `ftyp` box). */
export function isReadableRecording(head: Uint8Array): boolean {
  const starts = (bytes: number[], at = 0) => bytes.every((b, i) => head[at + i] === b);
  const ascii = (text: string) => [...text].map((ch) => ch.charCodeAt(0));
  return (
    starts([0x1a, 0x45, 0xdf, 0xa3]) ||
    starts(ascii("OggS")) ||
    (starts(ascii("RIFF")) && starts(ascii("WAVE"), 8)) ||
    starts(ascii("ftyp"), 4)
  );
}

export function mountComposer(app: Hono<Env>, area: ComposerArea, store: () => Store): void {
  app.get("/api/scenes/:id/agents", (c) => {
    store().checkVisible(c.get("userId"), c.req.param("id"));
    return c.json({ agents: AGENTS, recommended: RECOMMENDED, defaultAgentId: "agt_auto" });
  });

  app.post("/api/transcribe", async (c: Context<Env>) => {
    if (!(c.req.header("content-type") ?? "").startsWith("multipart/form-data")) return c.json({ error: "audio is required" }, 400);
    const form = await c.req.formData();
    const audio = form.get("audio");
    if (!(audio instanceof File)) return c.json({ error: "audio is required" }, 400);
    if (audio.size > MAX_RECORDING_BYTES) return c.json({ error: "That recording is over 25 MB." }, 413);
    const head = new Uint8Array(await audio.slice(0, 12).arrayBuffer());
    if (!isReadableRecording(head)) return c.json({ error: UNREADABLE_RECORDING }, 415);
    return c.json({ transcript: area.next() });
  });
}
