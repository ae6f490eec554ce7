// The service's turn stream (`text/event-stream`) read into turn events, and the read watchdog that
// ends a stream the service has gone silent on.
import type { ToolCall, TurnEvent } from "./records";
import { isPlainRecord } from "../lib/records";

export const STALL_MS = 45_000;

// A frame this long without its blank line is not one the service sends; holding it would let one
// broken answer grow the buffer without end.
export const MAX_FRAME_CHARS = 16 * 1024 * 1024;

type Emit = (event: TurnEvent) => void;

function parseJson(data: string): unknown {
  try {
    return JSON.parse(data);
  } catch {
    return undefined;
  }
}

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

function copyDecorations(data: Record<string, unknown>, tool: Partial<ToolCall>): void {
  for (const key of ["icon", "iconUrl", "title", "effect"] as const) if (typeof data[key] === "string") tool[key] = data[key];
  if (typeof data.parent_id === "string") tool.parentId = data.parent_id;
  if (typeof data.duration_ms === "number") tool.durationMs = data.duration_ms;
  if (typeof data.deadline_at === "string") tool.deadlineAt = data.deadline_at;
  for (const key of ["card", "formats", "words", "cell"] as const) if (isPlainRecord(data[key])) tool[key] = data[key];
  if (Array.isArray(data.messages)) tool.messages = data.messages;
  if ("preview" in data) {
    if (isPlainRecord(data.preview)) tool.preview = data.preview;
  } else if (isPlainRecord(tool.output) && isPlainRecord(tool.output.metadata) && isPlainRecord(tool.output.metadata.preview)) {
    tool.preview = tool.output.metadata.preview;
  }
}

function toolEvent(kind: string, data: Record<string, unknown>): TurnEvent | null {
  if (!nonEmptyText(data.id)) return null;
  const name = typeof data.name === "string" ? data.name : "";
  const tool: Partial<ToolCall> & { id: string } = { id: data.id, name };
  const input = isPlainRecord(data.input) ? data.input : {};
  switch (kind) {
    case "tovrel.tool_started":
      Object.assign(tool, { status: "running", input });
      break;
    case "tovrel.tool_completed":
      tool.status = "completed";
      if ("output" in data) tool.output = data.output;
      break;
    case "tovrel.tool_failed":
      tool.status = "failed";
      if (typeof data.error === "string") tool.error = data.error;
      else if (data.error != null) tool.error = JSON.stringify(data.error);
      break;
    case "tovrel.tool_suspended": {
      // A call may wait on a person's answer or an outside event as well; only an absent target means approval.
      Object.assign(tool, { status: "suspended", input, target: nonEmptyText(data.target) ? data.target : "approval" });
      if (isPlainRecord(data.awaits) && typeof data.awaits.form === "string") tool.awaits = { form: data.awaits.form };
      const target = typeof data.targetAssetId === "string" ? data.targetAssetId : data.target_asset_id;
      if (typeof target === "string") tool.targetAssetId = target;
      break;
    }
  }
  copyDecorations(data, tool);
  return { type: "tool", tool };
}

// Dispatches one frame; answers whether it ends the turn.
function dispatch(name: string | null, data: string, emit: Emit): boolean {
  if (name?.startsWith("response.")) {
    if (name === "response.completed") return true;
    if (name === "response.failed") {
      const body = parseJson(data);
      const error = isPlainRecord(body) && isPlainRecord(body.error) ? body.error : undefined;
      const responseError = isPlainRecord(body) && isPlainRecord(body.response) && isPlainRecord(body.response.error) ? body.response.error : undefined;
      const message = nonEmptyText(error?.message) ? error.message : nonEmptyText(responseError?.message) ? responseError.message : "Request failed";
      const type = typeof error?.type === "string" ? error.type : typeof responseError?.type === "string" ? responseError.type : undefined;
      emit(type === undefined ? { type: "error", message } : { type: "error", message, errorType: type });
      return true;
    }
    const body = parseJson(data);
    if (name === "response.created" && isPlainRecord(body) && isPlainRecord(body.response) && nonEmptyText(body.response.id))
      emit({ type: "response_id", id: body.response.id });
    else if (name === "response.output_text.delta" && isPlainRecord(body) && nonEmptyText(body.delta)) emit({ type: "text", delta: body.delta });
    return false;
  }
  if (name?.startsWith("tovrel.")) {
    const body = parseJson(data);
    if (!isPlainRecord(body)) return false;
    if (name.startsWith("tovrel.tool_")) {
      const event = toolEvent(name, body);
      if (event) emit(event);
    } else if (name === "tovrel.read") {
      if (Array.isArray(body.ids)) emit({ type: "read", ids: body.ids.filter((id): id is string => typeof id === "string") });
    } else if (name === "tovrel.reasoning") {
      if (nonEmptyText(body.delta)) emit({ type: "reasoning", delta: body.delta });
    } else if (name === "tovrel.done") {
      emit({ type: "done", finishReason: typeof body.finish_reason === "string" ? body.finish_reason : null });
      return true;
    }
    return false;
  }
  if (data === "[DONE]") return true;
  const body = parseJson(data);
  const choice: unknown = isPlainRecord(body) && Array.isArray(body.choices) ? body.choices[0] : undefined;
  if (isPlainRecord(choice) && isPlainRecord(choice.delta) && nonEmptyText(choice.delta.content)) emit({ type: "text", delta: choice.delta.content });
  return false;
}

function handleFrame(frame: string, emit: Emit): boolean {
  let name: string | null = null;
  const data: string[] = [];
  for (const line of frame.split("\n")) {
    if (line.startsWith("event: ")) name = line.slice(7);
    else if (line.startsWith("data: ")) data.push(line.slice(6));
  }
  const joined = data.join("\n");
  if (joined === "") return false;
  return dispatch(name, joined, emit);
}

/** Reads the stream to its end, emitting each event as soon as its frame is complete. */
export async function readTurnStream(stream: ReadableStream<Uint8Array>, onEvent: Emit): Promise<{ terminal: boolean }> {
  const reader = stream.getReader();
  const decoder = new TextDecoder("utf-8");
  // The unfinished frame is kept as the pieces it arrived in and joined once its blank line
  // comes: searching or growing one string per chunk would cost the whole frame each time.
  let parts: string[] = [];
  let partsLength = 0;
  let lastChar = "";
  // Inside an oversized frame: everything up to its blank line is dropped.
  let skipping = false;
  let terminal = false;

  const feed = (text: string) => {
    let from = 0;
    for (;;) {
      const boundary = from === 0 && lastChar === "\n" && text.startsWith("\n");
      const at = boundary ? -1 : text.indexOf("\n\n", from);
      if (!boundary && at < 0) {
        const tail = from === 0 ? text : text.slice(from);
        if (!tail) return;
        lastChar = tail[tail.length - 1];
        if (skipping) return;
        parts.push(tail);
        partsLength += tail.length;
        if (partsLength > MAX_FRAME_CHARS) {
          parts = [];
          partsLength = 0;
          skipping = true;
        }
        return;
      }
      let frame: string;
      if (boundary) {
        frame = parts.join("").slice(0, -1);
        from = 1;
      } else {
        frame = parts.length ? parts.join("") + text.slice(from, at) : text.slice(from, at);
        from = at + 2;
      }
      parts = [];
      partsLength = 0;
      lastChar = "";
      if (skipping) skipping = false;
      else if (handleFrame(frame, onEvent)) terminal = true;
    }
  };

  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      feed(decoder.decode(value, { stream: true }));
    }
  } finally {
    reader.releaseLock();
  }
  return { terminal };
}

/** The same bytes; a read the service leaves unanswered for `ms` ends the stream as if the service had closed it. */
export function withStallWatchdog(source: ReadableStream<Uint8Array>, ms: number = STALL_MS): ReadableStream<Uint8Array> {
  const reader = source.getReader();
  return new ReadableStream<Uint8Array>(
    {
      async pull(controller) {
        let stalled = false;
        const timer = setTimeout(() => {
          stalled = true;
          reader.cancel().catch(() => undefined);
        }, ms);
        try {
          const { done, value } = await reader.read();
          if (done || stalled) controller.close();
          else controller.enqueue(value);
        } catch (error) {
          if (stalled) controller.close();
          else throw error;
        } finally {
          clearTimeout(timer);
        }
      },
      cancel(reason) {
        return reader.cancel(reason);
      },
    },
    { highWaterMark: 0 },
  );
}
