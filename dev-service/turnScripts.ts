// What a job's transcript holds and what a test's script tells the next turn to do: the words the
// turn engine, the named scripts and the history checks share, so none of them imports another.
import type { Json } from "./records.ts";

export type Part =
  | { type: "text"; text: string }
  | { type: "reasoning"; text: string }
  | { type: "file"; url: string; name?: string; mimeType?: string }
  | { type: "tool"; tool: Json & { id: string; name: string; status: string } };

export interface Message {
  id: string;
  role: "user" | "assistant";
  parts: Part[];
  queued?: "next" | "later" | "stopped" | "failed";
  later?: { at: string; says?: string };
  createdAt: string;
}

export type Step =
  | { text: string }
  | { reasoning: string }
  | { tool: Json & { name: string } }
  | { suspend: Json & { name: string } }
  | { fail: { message: string; type?: string } }
  | { pause: number }
  | { cut: true }
  | { raw: string }
  | { read: true }
  // Fills the job's history ahead of the message that started this turn.
  | { history: Json };

export interface TurnScript {
  steps: Step[];
  responseId?: string;
  jobId?: string;
  // Answer the request with this JSON instead of the stream; the turn still runs.
  json?: Json;
  // The answer's bytes go out in pieces of this size.
  chunkBytes?: number;
}
