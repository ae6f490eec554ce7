// The records of a job's transcript as the service delivers them and the engine builds them, the
// errors the engine tells apart, and the small pure helpers every conversation view shares.
import type { Anchor } from "./anchors";
import type { LocalHarness } from "../lib/hostHarness";
import { isPlainRecord } from "../lib/records";
import { ServiceError } from "../lib/serviceError";

// What a run on this computer gives back, and the description of this computer, are the host
// harness's own records.
export type { HostToolResult, LocalHarness } from "../lib/hostHarness";

// A message points at cells with the same anchors the tiles make.
export type { Anchor };

export type ToolStatus = "running" | "completed" | "failed" | "suspended" | "rejected";

export type ToolCall = {
  id: string;
  name: string;
  input: Record<string, unknown>;
  status: ToolStatus;
  output?: unknown;
  error?: string;
  // "approval" and "client" have a meaning of their own; the service may name other waits ("person", "event").
  target?: string;
  awaits?: { form: string };
  targetAssetId?: string;
  icon?: string;
  iconUrl?: string;
  title?: string;
  effect?: string;
  parentId?: string;
  durationMs?: number;
  deadlineAt?: string;
  card?: Record<string, unknown>;
  formats?: Record<string, unknown>;
  words?: Record<string, unknown>;
  cell?: Record<string, unknown>;
  preview?: Record<string, unknown>;
  messages?: unknown[];
  endedAt?: string;
  approval?: Record<string, unknown>;
  waitingOn?: { you?: boolean; who?: string[] };
  edited?: boolean;
};

export type MessagePart =
  | { type: "text"; text: string }
  | { type: "reasoning"; text: string }
  | { type: "file"; url: string; name?: string; mimeType?: string; size?: number; sha256?: string }
  | { type: "tool"; tool: ToolCall }
  | { type: "asset_selection"; title?: string; assets: unknown[] };

export type QueueHold = "later" | "stopped" | "failed";

export type ChatMessage = {
  id: string;
  role: "user" | "assistant";
  parts: MessagePart[];
  queued?: "next" | QueueHold;
  later?: { at: string; says?: string };
  author?: { kind: string; userId?: string; label?: string };
  createdAt?: string;
};

export type QueuedMessage = {
  id: string;
  content: string;
  attachments?: number;
  hold?: QueueHold;
  at?: string;
  says?: string;
};

export type JobSnapshot = {
  messages: ChatMessage[];
  stateHash: string;
  activeResponseId: string | null;
  resumeResponseId: string | null;
  agent_id: string | null;
  reply_mode: string | null;
  eventSeq: number;
  status: string;
};

export type Attachment = { url: string; name?: string; mimeType?: string; size?: number; sha256?: string; [key: string]: unknown };

export type ContentItem =
  | { type: "text"; text: string }
  | { type: "image_url"; image_url: { url: string } }
  | { type: "input_file"; file_url: string };


export type ResponseRequest = {
  stream: true;
  input:
    | string
    | [{ role: "user"; content: ContentItem[]; files?: Attachment[] }]
    | [{ type: "function_call_output"; call_id: string; output: string }];
  previous_response_id?: string;
  job_id?: string;
  scene_id?: string;
  private?: true;
  program_mode?: string;
  mentions?: string[];
  model?: string;
  anchors?: Anchor[];
  from_search?: true;
  selected_asset_ids?: string[];
  assets?: string[];
  local_harness?: LocalHarness;
};


export type TurnEvent =
  | { type: "response_id"; id: string }
  | { type: "text"; delta: string }
  | { type: "reasoning"; delta: string }
  | { type: "tool"; tool: Partial<ToolCall> & { id: string } }
  | { type: "read"; ids: string[] }
  | { type: "error"; message: string; errorType?: string }
  | { type: "done"; finishReason: string | null };

export class StreamClosedBeforeTerminalError extends Error {
  override name = "StreamClosedBeforeTerminalError";
  constructor() {
    super("Stream closed before the turn finished");
  }
}

export function abortError(): DOMException {
  return new DOMException("Aborted", "AbortError");
}

/** Cancellations are never shown; every caller asks this before reporting a failure. */
export function isAbortError(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { name?: unknown }).name === "AbortError";
}


/**
 * The words the conversation shows for a failure: for a service answer, the text its body gives
 * (`{"error":"..."}` or `{"error":{"message":"..."}}`), else "Request failed (status)"; for any
 * other failure, its message.
 */
export function failureText(failure: unknown): string {
  if (!(failure instanceof ServiceError)) return failure instanceof Error ? failure.message : String(failure);
  let body: unknown;
  try {
    body = JSON.parse(failure.message);
  } catch {
    body = undefined;
  }
  const error = isPlainRecord(body) ? body.error : undefined;
  if (typeof error === "string" && error) return error;
  if (isPlainRecord(error) && typeof error.message === "string" && error.message) return error.message;
  return `Request failed (${failure.status})`;
}

const ID_ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyz";
const ID_LENGTH = 9;

/** Nine characters from the cryptographic source; bytes past the last whole multiple of 36 are redrawn so every character is equally likely. */
export function newLocalId(): string {
  let id = "";
  const bytes = new Uint8Array(16);
  while (id.length < ID_LENGTH) {
    crypto.getRandomValues(bytes);
    for (const byte of bytes) {
      if (byte >= 252) continue;
      id += ID_ALPHABET[byte % 36];
      if (id.length === ID_LENGTH) break;
    }
  }
  return id;
}


export function normalizeAttachment(value: unknown): Attachment | undefined {
  if (typeof value === "string") return value ? { url: value } : undefined;
  if (isPlainRecord(value) && typeof value.url === "string" && value.url) return value as Attachment;
  return undefined;
}

export function normalizeAttachments(values: unknown[] | undefined): Attachment[] {
  return (values ?? []).map(normalizeAttachment).filter((a): a is Attachment => a !== undefined);
}

const IMAGE_EXTENSION = /\.(png|jpe?g|gif|webp|hei[cf]|bmp|tiff?)$/;

export function isImageUrl(url: string): boolean {
  return IMAGE_EXTENSION.test(url.split("?", 1)[0].toLowerCase());
}

export function messageText(message: Pick<ChatMessage, "parts">): string {
  return message.parts.map((part) => (part.type === "text" ? part.text : "")).join("");
}

export function toolCallsOf(message: Pick<ChatMessage, "parts">): ToolCall[] {
  return message.parts.flatMap((part) => (part.type === "tool" ? [part.tool] : []));
}

export function buildUserContent(message: Pick<ChatMessage, "parts">): string | ContentItem[] {
  const files = message.parts.filter((part) => part.type === "file");
  const text = messageText(message);
  if (files.length === 0) return text;
  const items: ContentItem[] = text ? [{ type: "text", text }] : [];
  for (const file of files) {
    const image = file.mimeType?.startsWith("image/") || isImageUrl(file.url);
    items.push(image ? { type: "image_url", image_url: { url: file.url } } : { type: "input_file", file_url: file.url });
  }
  return items;
}

/** A call that only waits (suspended) does not keep a turn live: nothing will stream until someone acts. */
export function isTurnLive(snapshot: Pick<JobSnapshot, "activeResponseId" | "status" | "messages">): boolean {
  if (snapshot.activeResponseId) return true;
  if (snapshot.status === "running") return true;
  return snapshot.messages.some(
    (message) => message.queued === "next" || message.parts.some((part) => part.type === "tool" && part.tool.status === "running"),
  );
}
