// Pure changes to a transcript. Each one replaces only the messages it touches, so the others keep
// their identity and a list of memoised rows redraws only what changed.
import { isPlainRecord } from "../lib/records";
import { messageText, newLocalId, type ChatMessage, type MessagePart, type QueuedMessage, type ToolCall } from "./records";

/** The message a turn writes into: the one with `id`, else the last assistant message, else a new one with `id`. */
function withCurrentAssistant(messages: ChatMessage[], id: string, change: (message: ChatMessage) => ChatMessage): ChatMessage[] {
  let at = messages.findIndex((m) => m.id === id && m.role === "assistant");
  if (at < 0) at = messages.findLastIndex((m) => m.role === "assistant");
  if (at < 0) return [...messages, change({ id, role: "assistant", parts: [] })];
  const next = messages.slice();
  next[at] = change(messages[at]);
  return next;
}

export function appendDelta(messages: ChatMessage[], assistantId: string, type: "text" | "reasoning", delta: string): ChatMessage[] {
  return withCurrentAssistant(messages, assistantId, (message) => {
    const last = message.parts[message.parts.length - 1];
    const parts =
      last?.type === type ? [...message.parts.slice(0, -1), { type, text: last.text + delta }] : [...message.parts, { type, text: delta } as MessagePart];
    return { ...message, parts };
  });
}

function holdsCall(message: ChatMessage, id: string): boolean {
  return message.parts.some((part) => part.type === "tool" && part.tool.id === id);
}

export function findCall(messages: ChatMessage[], id: string): ToolCall | undefined {
  for (const message of messages) for (const part of message.parts) if (part.type === "tool" && part.tool.id === id) return part.tool;
  return undefined;
}

/** Changes the call where it is; a transcript without it comes back unchanged. */
export function updateCall(messages: ChatMessage[], id: string, change: (call: ToolCall) => ToolCall): ChatMessage[] {
  const at = messages.findIndex((m) => holdsCall(m, id));
  if (at < 0) return messages;
  const next = messages.slice();
  next[at] = {
    ...messages[at],
    parts: messages[at].parts.map((part) => (part.type === "tool" && part.tool.id === id ? { type: "tool", tool: change(part.tool) } : part)),
  };
  return next;
}

/** Lays a tool event over the call it names, wherever it is, or adds the call to the current assistant message. */
export function applyToolEvent(messages: ChatMessage[], assistantId: string, tool: Partial<ToolCall> & { id: string }): ChatMessage[] {
  if (messages.some((m) => holdsCall(m, tool.id))) return updateCall(messages, tool.id, (old) => ({ ...old, ...tool }));
  const call: ToolCall = { name: "", input: {}, status: "running", ...tool };
  return withCurrentAssistant(messages, assistantId, (message) => ({ ...message, parts: [...message.parts, { type: "tool", tool: call }] }));
}

/**
 * The agent read queued messages: they move, without their queue marks, after the rest of the
 * transcript (rows only this page knows become user messages), and a new assistant message
 * `newId` takes the rest of the turn.
 */
export function applyRead(messages: ChatMessage[], ids: string[], rows: QueuedMessage[], newId: string): ChatMessage[] {
  const named = new Set(ids);
  const consumed = messages.filter((m) => m.role === "user" && m.queued && named.has(m.id));
  const known = new Set(messages.map((m) => m.id));
  const fresh: ChatMessage[] = rows
    .filter((row) => named.has(row.id) && !known.has(row.id))
    .map((row) => ({ id: row.id, role: "user", parts: [{ type: "text", text: row.content }] }));
  if (consumed.length === 0 && fresh.length === 0) return messages;
  const delivered = consumed.map((message) => {
    const copy = { ...message };
    delete copy.queued;
    delete copy.later;
    return copy;
  });
  return [...messages.filter((m) => !consumed.includes(m)), ...delivered, ...fresh, { id: newId, role: "assistant", parts: [] }];
}

export type Answer = { sent?: string; reply?: unknown; files?: unknown[] };

export function applyAnswer(call: ToolCall, answer: Answer): ToolCall {
  const sent = typeof answer.sent === "string" ? answer.sent : call.input.sent;
  const waitsForReply = call.card !== undefined && (call.card as { waitsForReply?: unknown }).waitsForReply;
  // A handoff answered only with what was sent still waits for the reply; {reply: null} says none will come.
  if (call.awaits?.form === "handoff" && answer.reply !== null && waitsForReply)
    return { ...call, status: "suspended", input: { ...call.input, sent }, awaits: { form: "reply" } };
  const output: Record<string, unknown> = { sent, reply: answer.reply ?? null };
  if (answer.files !== undefined) output.files = answer.files;
  return { ...call, status: "completed", output };
}

export function userMessage(text: string, files: { url: string; name?: string; mimeType?: string; size?: number; sha256?: string }[]): ChatMessage {
  const parts: MessagePart[] = text ? [{ type: "text", text }] : [];
  for (const file of files) {
    const part: MessagePart = { type: "file", url: file.url };
    if (file.name !== undefined) part.name = file.name;
    if (file.mimeType !== undefined) part.mimeType = file.mimeType;
    if (file.size !== undefined) part.size = file.size;
    if (file.sha256 !== undefined) part.sha256 = file.sha256;
    parts.push(part);
  }
  return { id: newLocalId(), role: "user", parts };
}

export function toQueuedRow(message: ChatMessage): QueuedMessage {
  const row: QueuedMessage = { id: message.id, content: messageText(message) };
  const files = message.parts.filter((p) => p.type === "file").length;
  if (files) row.attachments = files;
  if (message.queued && message.queued !== "next") row.hold = message.queued;
  if (message.later?.at !== undefined) row.at = message.later.at;
  if (message.later?.says !== undefined) row.says = message.later.says;
  return row;
}

export type QueueState = {
  local: QueuedMessage[];
  withdrawn: ReadonlySet<string>;
  sendingNow: ReadonlySet<string>;
  newTimes: ReadonlyMap<string, string>;
};

export function queuedRows(messages: ChatMessage[], queue: QueueState): QueuedMessage[] {
  const ids = new Set(messages.map((m) => m.id));
  const rows = [...messages.filter((m) => m.role === "user" && m.queued).map(toQueuedRow), ...queue.local.filter((row) => !ids.has(row.id))];
  return rows
    .filter((row) => !queue.withdrawn.has(row.id) && !queue.sendingNow.has(row.id))
    .map((row) => (queue.newTimes.has(row.id) ? { ...row, at: queue.newTimes.get(row.id) } : row));
}

export type ShownAdjustments = { handled: ReadonlySet<string>; sendingNow: ReadonlySet<string>; cancelledPlans: ReadonlySet<string> };

/** The transcript as the view shows it, before the service has caught up with what this page did. */
export function shownTranscript(messages: ChatMessage[], adjust: ShownAdjustments): ChatMessage[] {
  const toolShown = (tool: ToolCall): ToolCall => {
    if (adjust.cancelledPlans.has(tool.id) && (tool.status === "suspended" || tool.status === "running"))
      return { ...tool, status: "failed", error: "Cancelled by you." };
    if (adjust.handled.has(tool.id) && tool.status === "suspended") return { ...tool, status: "running" };
    return tool;
  };
  return messages.map((message) => {
    let next = message;
    if (adjust.sendingNow.has(message.id) && message.queued) {
      next = { ...message };
      delete next.queued;
    }
    if (next.parts.some((p) => p.type === "tool" && toolShown(p.tool) !== p.tool))
      next = { ...next, parts: next.parts.map((p) => (p.type === "tool" ? { type: "tool", tool: toolShown(p.tool) } : p)) };
    return next;
  });
}

/** `next` with every object and list equal to the one in the same place of `previous` replaced by that one. */
function shareEqual(previous: unknown, next: unknown): unknown {
  if (previous === next) return previous;
  const arrays = Array.isArray(previous) && Array.isArray(next);
  if (!arrays && !(isPlainRecord(previous) && isPlainRecord(next))) return next;
  const before = previous as Record<string, unknown>;
  const after = next as Record<string, unknown>;
  const keys = Object.keys(after);
  let same = keys.length === Object.keys(before).length;
  let reused = false;
  const shared = (arrays ? [] : {}) as Record<string, unknown>;
  for (const key of keys) {
    const kept = Object.hasOwn(before, key) ? shareEqual(before[key], after[key]) : after[key];
    shared[key] = kept;
    if (kept !== before[key] || !Object.hasOwn(before, key)) same = false;
    if (kept !== after[key]) reused = true;
  }
  if (same) return previous;
  return reused ? shared : next;
}

/**
 * The messages of a job's snapshot that take the place of messages made here. Each message of
 * `previous` that `next` lacks (a local id) is paired by role with a message of `next` that
 * `previous` lacks (the service's id), from the end, as both were added at the end: history put
 * ahead and others' messages in between are passed over. Messages that went from ahead of all the
 * list still holds (history that left it) are not paired. Answers the service's id → the local id.
 */
export function replacedIds(previous: readonly ChatMessage[], next: readonly ChatMessage[]): Map<string, string> {
  const nextIds = new Set(next.map((message) => message.id));
  const previousIds = new Set(previous.map((message) => message.id));
  const kept = previous.findIndex((message) => nextIds.has(message.id));
  const gone = previous.filter((message, index) => index > kept && !nextIds.has(message.id));
  const arrived = next.filter((message) => !previousIds.has(message.id));
  const pairs = new Map<string, string>();
  let before = arrived.length;
  for (const old of gone.reverse()) {
    const at = arrived.findLastIndex((message, index) => index < before && message.role === old.role);
    if (at < 0) continue;
    pairs.set(arrived[at].id, old.id);
    before = at;
  }
  return pairs;
}

/**
 * A new transcript (a job's snapshot, the view's adjustments) that keeps the objects of `previous`
 * wherever nothing changed: a message found by its id (or by the id it had, in `formerIds`), and
 * inside a changed message each part and call. Memoised rows compare by identity, so only what
 * changed is drawn again. Answers `previous` itself when the two hold the same.
 */
export function keepUnchanged(previous: readonly ChatMessage[], next: ChatMessage[], formerIds?: ReadonlyMap<string, string>): ChatMessage[] {
  if (previous === next) return next;
  const byId = new Map(previous.map((message) => [message.id, message]));
  let same = previous.length === next.length;
  const kept = next.map((message, index) => {
    const former = formerIds?.get(message.id);
    const old = byId.get(message.id) ?? (former === undefined ? undefined : byId.get(former));
    const shared = old ? (shareEqual(old, message) as ChatMessage) : message;
    if (shared !== previous[index]) same = false;
    return shared;
  });
  return same ? (previous as ChatMessage[]) : kept;
}
