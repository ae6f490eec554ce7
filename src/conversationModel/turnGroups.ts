// How a transcript is cut into turns, which calls of a turn leave the text flow for its foot, which
// short texts between calls read as interstitials, and which runs of reasoning read as one.
import { cardOf } from "./cardRecord";
import { hasCard, isTransfer } from "./cardKinds";
import { isConnectTool } from "./connectLink";
import { isPlainRecord } from "../lib/records";
import { hasComingUp, programOf } from "./planModel";
import type { ChatMessage, MessagePart, ToolCall } from "./records";

export type TurnGroup = {
  first: ChatMessage;
  last: ChatMessage;
  /** Ids of the calls drawn in the foot, children included. */
  footSet: ReadonlySet<string>;
  /** The foot's calls in order; a top-level call with children stands for its children. */
  steps: ToolCall[];
  programs: ToolCall[];
  children: ReadonlyMap<string, ToolCall[]>;
};

export type PlanTest = (call: ToolCall) => boolean;

const planWaitsOutside: PlanTest = (call) => hasComingUp(programOf(call.input));

export const isFinished = (call: ToolCall): boolean =>
  call.status === "completed" || call.status === "failed" || call.status === "rejected";

export function staysInline(call: ToolCall, planTest: PlanTest): boolean {
  const card = cardOf(call);
  if (card.as === "question" || card.as === "sign_in") return true;
  if ((call.name === "show" || call.name === "show_asset") && isPlainRecord(call.output) && call.output.inlineRender === true) return true;
  if (call.name === "run_program") return planTest(call);
  // A connect call is drawn in the flow as its card; in the foot its pending "Connect" would hide.
  if (isConnectTool(call)) return true;
  if (hasCard(call)) return Boolean(card.sentBy) || (card.as === "pay" && !isTransfer(call)) || !isFinished(call);
  return call.status === "suspended";
}

function turnSpans(messages: readonly ChatMessage[]): [number, number][] {
  const spans: [number, number][] = [];
  let open: [number, number] | undefined;
  messages.forEach((message, index) => {
    if (message.role === "user") open = undefined;
    else if (open) open[1] = index;
    else spans.push((open = [index, index]));
  });
  return spans;
}

const callsOf = (messages: readonly ChatMessage[]): ToolCall[] =>
  messages.flatMap((message) => message.parts.flatMap((part) => (part.type === "tool" ? [part.tool] : [])));

// The list redraws a message only when its turn changes, so a turn whose messages are the same
// objects as last time comes back as the same record.
const builtTurns = new WeakMap<PlanTest, WeakMap<ChatMessage, { span: readonly ChatMessage[]; group: TurnGroup }>>();

export function groupTurns(messages: readonly ChatMessage[], planTest: PlanTest): TurnGroup[] {
  let built = builtTurns.get(planTest);
  if (!built) builtTurns.set(planTest, (built = new WeakMap()));
  const cache = built;
  return turnSpans(messages).map(([first, last]) => {
    const span = messages.slice(first, last + 1);
    const known = cache.get(messages[first]);
    if (known && known.span.length === span.length && known.span.every((m, i) => m === span[i])) return known.group;
    const group = buildTurn(span, planTest);
    cache.set(messages[first], { span, group });
    return group;
  });
}

function buildTurn(span: readonly ChatMessage[], planTest: PlanTest): TurnGroup {
  const calls = callsOf(span);
  const children = new Map<string, ToolCall[]>();
  for (const call of calls) {
    if (!call.parentId) continue;
    const named = children.get(call.parentId);
    if (named) named.push(call);
    else children.set(call.parentId, [call]);
  }
  const footSet = new Set<string>();
  const steps: ToolCall[] = [];
  const programs: ToolCall[] = [];
  for (const call of calls) {
    if (call.parentId || staysInline(call, planTest)) continue;
    footSet.add(call.id);
    if (call.name === "run_program") programs.push(call);
    const own = children.get(call.id);
    if (!own) steps.push(call);
    for (const child of own ?? []) {
      footSet.add(child.id);
      steps.push(child);
    }
  }
  return { first: span[0], last: span[span.length - 1], footSet, steps, programs, children };
}

// A call after which the agent carries on in the flow: the text before it is a passing remark.
function leadsOn(call: ToolCall): boolean {
  if (call.parentId || hasCard(call) || call.name === "await_event") return false;
  const program = isPlainRecord(call.input) ? call.input.program : undefined;
  return !(call.name === "run_program" && Array.isArray(program) && hasComingUp(program));
}

const INTERSTITIAL_MAX = 120;

export function findInterstitials(messages: readonly ChatMessage[]): ReadonlySet<MessagePart> {
  const marked = new Set<MessagePart>();
  let textSeen = false;
  let stepBeforeText = false;
  for (let m = messages.length - 1; m >= 0; m -= 1) {
    const message = messages[m];
    if (message.role === "user") {
      textSeen = false;
      stepBeforeText = false;
      continue;
    }
    for (let p = message.parts.length - 1; p >= 0; p -= 1) {
      const part = message.parts[p];
      if (part.type === "text" && part.text.trim()) {
        const text = part.text.trim();
        if (stepBeforeText && Array.from(text).length <= INTERSTITIAL_MAX && !/[\r\n]/.test(text)) marked.add(part);
        textSeen = true;
      } else if (part.type === "tool" && textSeen && leadsOn(part.tool)) stepBeforeText = true;
    }
  }
  return marked;
}

/**
 * Maps each reasoning part to what its Thinking block shows: the first of a run separated only by
 * calls drawn in the foot holds the whole run; the others, and blank ones, map to nothing.
 */
export function mergeReasoning(
  messages: readonly ChatMessage[],
  turns: readonly TurnGroup[] = groupTurns(messages, planWaitsOutside),
): ReadonlyMap<MessagePart, string | undefined> {
  const shown = new Map<MessagePart, string | undefined>();
  for (const turn of turns) {
    let run: Extract<MessagePart, { type: "reasoning" }>[] = [];
    const close = () => {
      if (run.length === 1) shown.set(run[0], run[0].text);
      else if (run.length > 1) {
        shown.set(run[0], run.map((part) => part.text.trim()).join("\n\n"));
        for (const part of run.slice(1)) shown.set(part, undefined);
      }
      run = [];
    };
    const start = messages.indexOf(turn.first);
    const end = messages.indexOf(turn.last);
    if (start < 0 || end < start) continue;
    for (const message of messages.slice(start, end + 1)) {
      if (message.role !== "assistant") continue;
      for (const part of message.parts) {
        if (part.type === "reasoning") {
          if (part.text.trim()) run.push(part);
          else shown.set(part, undefined);
        } else if (part.type === "tool") {
          if (!turn.footSet.has(part.tool.id) && !part.tool.parentId) close();
        } else if (part.type !== "text" || part.text.trim()) close();
      }
    }
    close();
  }
  return shown;
}
