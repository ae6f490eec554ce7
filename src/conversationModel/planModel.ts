// A plan as the conversation reads it: the program an agent hands to `run_program`, the tests made on
// it, and the interpreter that lays the program beside its live steps to say what is done, what runs,
// what waits and for whom, and what will not run. Everything here is pure and cheap enough to redo on
// every render and clock tick.
import { isPlainRecord } from "../lib/records";
import type { ToolCall } from "./records";

export type ProgramNode = Record<string, unknown>;

// A hostile or broken program must not overflow the stack and blank the conversation: deeper nodes
// are ignored by every walk.
export const MAX_PLAN_DEPTH = 64;

export type PlanStepKind = "wait" | "ask" | "secret" | "notify" | "send" | "quiet" | "work";
export type PlanStepState = "done" | "failed" | "held" | "now" | "next" | "gone";
export type PlanTone = "plain" | "now" | "you";

export type PlanStep = {
  key: string;
  kind: PlanStepKind;
  who?: string;
  title: string;
  quote?: string;
  detail?: string;
  state: PlanStepState;
  call?: ToolCall;
  params: Record<string, unknown>;
  formats?: Record<string, unknown>;
  when?: string;
  why?: string;
};

export type PlanSlot = { label: string; tone: PlanTone; time?: string };
export type PlanGroup = { key: string; label: string; tone: PlanTone; steps: PlanStep[] };
export type PlanView = { done: PlanStep[]; groups: PlanGroup[]; gone: PlanStep[] };
export type PlanOptions = { settled?: boolean; now: number };

export type ProgramNodeKind = "unknown" | "map" | "if" | "transform" | "parallel" | "control" | "tool";

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const nonBlankTexts = (value: unknown): string[] =>
  list(value)
    .filter((item): item is string => typeof item === "string" && item.trim() !== "")
    .map((item) => item.trim());

export const nodeOp = (node: unknown): string | undefined => (isPlainRecord(node) ? text(node.op) : undefined);
export const nodeParams = (node: ProgramNode): Record<string, unknown> => (isPlainRecord(node.params) ? node.params : {});
const isControlOp = (op: string) => op.startsWith("core.") || op.startsWith("flow.") || op.startsWith("data.");
const SEND_OP = /(^|_)(send|reply|post_message|send_message|send_email)(_|$)/;
const QUIET_OPS = new Set(["llm_invoke", "describe_tool"]);

// A program written as prose comes back as its text: the plan row shows it as the row's summary.
// Every walk below takes only lists, so a text is no program to them.
export function programOf(input: unknown): ProgramNode[] | string | undefined {
  if (!isPlainRecord(input)) return undefined;
  const program = input.program;
  if (Array.isArray(program)) return program as ProgramNode[];
  return typeof program === "string" ? program : undefined;
}

function cutTo(value: string, max: number): string {
  const chars = Array.from(value);
  return chars.length > max ? `${chars.slice(0, max - 1).join("")}…` : value;
}

export function planTitle(input: unknown): string {
  const title = isPlainRecord(input) ? text(input.title) : undefined;
  if (!title || !title.trim()) return "";
  return cutTo(title.replace(/\s+/g, " ").trim(), 60);
}

export function programNodeKind(node: unknown): ProgramNodeKind {
  const op = nodeOp(node);
  if (op === undefined) return "unknown";
  if (op === "core.map" || op === "core.until") return "map";
  if (op === "core.if") return "if";
  if (op === "core.let" || op === "core.ref") return "transform";
  if (op === "flow.parallel") return "parallel";
  return isControlOp(op) ? "control" : "tool";
}

export function opShortName(node: unknown): string {
  const op = nodeOp(node) ?? "";
  const dot = op.indexOf(".");
  return dot < 0 ? op : op.slice(dot + 1);
}

function searchNodes(nodes: unknown, test: (node: ProgramNode) => boolean, depth: number): boolean {
  if (depth >= MAX_PLAN_DEPTH) return false;
  for (const node of list(nodes)) {
    if (!isPlainRecord(node)) continue;
    if (test(node)) return true;
    if (searchNodes(node.then, test, depth + 1) || searchNodes(node.else, test, depth + 1) || searchNodes(node.do, test, depth + 1))
      return true;
    for (const branch of list(node.branches)) if (Array.isArray(branch) && searchNodes(branch, test, depth + 1)) return true;
  }
  return false;
}

export const anyNode = (nodes: unknown, test: (node: ProgramNode) => boolean): boolean => searchNodes(nodes, test, 0);

export function countToolSteps(nodes: unknown): number {
  let count = 0;
  searchNodes(
    nodes,
    (node) => {
      const op = text(node.op);
      if (op !== undefined && !isControlOp(op)) count += 1;
      return false;
    },
    0,
  );
  return count;
}

export function hasComingUp(nodes: unknown): boolean {
  if (!Array.isArray(nodes)) return false;
  const asksSomeone = (node: ProgramNode) => node.op === "ask_user" && nonBlankTexts(nodeParams(node).to).length > 0;
  if (anyNode(nodes, (node) => node.op === "await_event" || asksSomeone(node))) return true;
  return anyNode(nodes, (node) => node.op === "ask_user") && countToolSteps(nodes) > 1;
}

// ---- Text rules ----

const DAY_MS = 86_400_000;

function localMidnight(ms: number): number {
  const day = new Date(ms);
  return new Date(day.getFullYear(), day.getMonth(), day.getDate()).getTime();
}

export function daysAheadLabel(at: number | Date, now: number | Date): string {
  const time = +at;
  const days = Math.round((localMidnight(time) - localMidnight(+now)) / DAY_MS);
  if (days === 0) return "Today";
  if (days === 1) return "Tomorrow";
  const weekday = new Date(time).toLocaleDateString(undefined, { weekday: "short" });
  if (days >= 2 && days <= 6) return weekday;
  return `${weekday} ${new Date(time).toLocaleDateString(undefined, { day: "numeric", month: "short" })}`;
}

export function clockTime(at: number | Date): string {
  return new Date(+at).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit", hourCycle: "h23" });
}

export function spanText(ms: number): string {
  const minutes = Math.max(1, Math.round(ms / 60_000));
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return minutes % 60 ? `${hours}h ${minutes % 60}m` : `${hours}h`;
  const days = Math.floor(hours / 24);
  return hours % 24 ? `${days}d ${hours % 24}h` : `${days}d`;
}

const UNIT_WORDS: Record<string, string> = { s: "second", m: "minute", h: "hour", d: "day" };

export function withinText(value: string): string {
  const found = /^(\d+(?:\.\d+)?)\s*([smhd])$/i.exec(value.trim());
  if (!found) return value;
  const [, amount, unit] = found;
  return `${amount} ${UNIT_WORDS[unit.toLowerCase()]}${amount === "1" ? "" : "s"}`;
}

const GENERIC_MAILBOX = /^(mail|info|hello|hi|contact|team|office|admin|support|no-?reply|me)$/i;

export function personFromAddress(address: string): string {
  const at = address.indexOf("@");
  if (at <= 0) return address;
  const local = address.slice(0, at);
  if (GENERIC_MAILBOX.test(local)) return address.slice(at + 1);
  return local
    .split(/[._\-+]+/)
    .filter(Boolean)
    .map((piece) => piece.charAt(0).toUpperCase() + piece.slice(1))
    .join(" ");
}

function pathLeaf(path: string): string {
  const pieces = path.split(".").filter(Boolean);
  return (pieces[pieces.length - 1] ?? path).replace(/\[\d+\]$/, "");
}

export function quoteText(value: unknown): string | undefined {
  if (typeof value !== "string" || !value.trim()) return undefined;
  const whole = /^\$([\w.[\]]+)$/.exec(value.trim());
  const shown = (whole ? `⟨${pathLeaf(whole[1])}⟩` : value)
    .replace(/\$\{\s*([\w.[\]]+)\s*\}/g, (_, path: string) => `⟨${pathLeaf(path)}⟩`)
    .replaceAll("**", "")
    .replace(/\s+/g, " ")
    .trim();
  return shown ? cutTo(shown, 140) : undefined;
}

export function opTitle(op: string): string {
  const dot = op.indexOf(".");
  const words = (dot < 0 ? op : op.slice(dot + 1)).replaceAll("_", " ").trim();
  return words ? words.charAt(0).toUpperCase() + words.slice(1) : op;
}

// ---- Branch tests ----

export type TimeoutTest = { waitId: string; thenIsArrival: boolean };

function conditionOf(node: ProgramNode): string {
  const cond = nodeParams(node).cond;
  if (typeof cond === "string") return cond;
  return typeof cond === "number" || typeof cond === "boolean" ? String(cond) : "";
}

export function timeoutTest(node: ProgramNode): TimeoutTest | undefined {
  const found = /^(!)?\s*\$?([A-Za-z_]\w*)\.timed_out(?:\s*==\s*(true|false))?$/.exec(conditionOf(node).trim());
  if (!found) return undefined;
  const negated = found[1] === "!";
  const comparesFalse = found[3] === "false";
  return { waitId: found[2], thenIsArrival: negated !== comparesFalse };
}

function conditionText(node: ProgramNode): string {
  const shown = conditionOf(node)
    .replaceAll("$", "")
    .replace(/\s*==\s*/g, " is ")
    .replace(/\s*!=\s*/g, " is not ")
    .replace(/[_.]/g, " ")
    .trim();
  return shown || "it holds";
}

export function armLabels(node: ProgramNode): { then?: string; else: string } {
  const test = timeoutTest(node);
  if (test) return test.thenIsArrival ? { else: "If nothing comes" } : { then: "If nothing comes", else: "If it came" };
  return { then: `If ${conditionText(node)}`, else: "Otherwise" };
}

// ---- The interpreter ----

const lowerStart = (title: string) => (/^\p{Lu}\p{Ll}/u.test(title) ? title.charAt(0).toLowerCase() + title.slice(1) : title);
const OWN_CONDITION = /^(if|otherwise|when|unless)(?![\p{L}\p{N}_])/iu;

function withPrefix(title: string, prefix: string | undefined): string {
  return !prefix || OWN_CONDITION.test(title) ? title : `${prefix}: ${lowerStart(title)}`;
}

function joinPrefix(prefix: string | undefined, label: string | undefined): string | undefined {
  if (prefix && label) return `${prefix}, and ${lowerStart(label)}`;
  return prefix || label || undefined;
}

function parseTime(value: unknown): number | undefined {
  if (typeof value !== "string") return undefined;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? undefined : ms;
}

const LOCAL_DATE_TIME = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}/;

function fireTime(node: ProgramNode, call: ToolCall | undefined): number | undefined {
  const fires = parseTime(isPlainRecord(call?.input) ? call.input.fires_at : undefined);
  if (fires !== undefined) return fires;
  const at = text(nodeParams(node).at);
  // A date and time without a zone is the user's own clock, which is how the JS parser reads it.
  return at && LOCAL_DATE_TIME.test(at) ? parseTime(at.replace(" ", "T")) : undefined;
}

const isClockWait = (node: ProgramNode) => nodeParams(node).on === "clock";

function waitDeadline(node: ProgramNode, call: ToolCall | undefined): number | undefined {
  return parseTime(call?.deadlineAt) ?? (isClockWait(node) ? fireTime(node, call) : undefined);
}

function waitTimedOut(call: ToolCall | undefined): boolean {
  const output = call?.output;
  return (isPlainRecord(output) && output.timed_out === true) || (isPlainRecord(call?.input) && call.input.timed_out === true);
}

function waitParty(node: ProgramNode): string | undefined {
  const params = nodeParams(node);
  const from = isPlainRecord(params.match) ? text(params.match["payload.from"]) : undefined;
  if (from) return from;
  const on = text(params.on) ?? "";
  return on.startsWith("gmail:") || on.startsWith("line:") ? "them" : undefined;
}

function waitTitle(node: ProgramNode): string {
  const on = text(nodeParams(node).on) ?? "";
  const party = waitParty(node);
  if (on === "clock") return "Waiting for the time";
  if (party && party !== "them") return `Waiting for ${personFromAddress(party)}`;
  if (on.startsWith("gmail:")) return "Waiting for a reply by email";
  if (on.startsWith("line:")) return "Waiting for a reply on LINE";
  return on ? `Waiting for ${on}` : "Waiting";
}

function waitDetail(node: ProgramNode): string | undefined {
  const on = text(nodeParams(node).on) ?? "";
  const party = waitParty(node);
  const by = on.startsWith("gmail:") ? "by email" : on.startsWith("line:") ? "on LINE" : "";
  const who = party && party !== "them" && party.includes("@") ? party : "";
  return [who, by].filter(Boolean).join(" · ") || undefined;
}

function waitSlot(node: ProgramNode, call: ToolCall | undefined, now: number): PlanSlot {
  const params = nodeParams(node);
  if (isClockWait(node)) {
    const fires = fireTime(node, call);
    if (fires !== undefined) return { label: daysAheadLabel(fires, now), tone: "plain", time: clockTime(fires) };
    return { label: `In ${text(params.at) ?? "a while"}`, tone: "plain" };
  }
  const party = waitParty(node);
  if (party && party !== "them") return { label: `When ${personFromAddress(party)} writes`, tone: "plain" };
  return { label: (text(params.on) ?? "").startsWith("line:") ? "When they reply on LINE" : "When they reply", tone: "plain" };
}

function countDown(node: ProgramNode, call: ToolCall | undefined, now: number): string | undefined {
  const deadline = waitDeadline(node, call);
  if (deadline === undefined) return undefined;
  const left = deadline - now;
  if (isClockWait(node)) return left <= 0 ? "any moment" : `in ${spanText(left)}`;
  return left <= 0 ? "closing" : `${spanText(left)} left`;
}

function stateOf(call: ToolCall | undefined, gone: boolean): PlanStepState {
  if (!call) return gone ? "gone" : "next";
  if (call.status === "completed") return "done";
  if (call.status === "failed" || call.status === "rejected") return "failed";
  return call.status === "suspended" && call.target === "approval" ? "held" : "now";
}

type Described = Pick<PlanStep, "kind" | "who" | "title" | "quote" | "detail">;

function describe(node: ProgramNode, op: string): Described {
  const params = nodeParams(node);
  const own = (text(node.title) ?? "").trim();
  if (op === "await_event") return { kind: "wait", who: waitParty(node), title: waitTitle(node), detail: waitDetail(node) };
  if (op === "ask_user") {
    const who = nonBlankTexts(params.to).join(", ") || "you";
    const first = list(params.questions)[0];
    return { kind: "ask", who, title: own || `Ask ${who}`, quote: quoteText(isPlainRecord(first) ? first.question : undefined) };
  }
  if (op === "ask_credentials")
    return { kind: "secret", who: "you", title: own && own !== "Ask credentials" ? own : "Sign in", quote: quoteText(params.why) };
  if (op === "notify_user") {
    const mentions = nonBlankTexts(params.mentions);
    const who = mentions.length === 0 || mentions.includes("@me") ? "you" : mentions.join(", ");
    return { kind: "notify", who, title: own || (who === "you" ? "Tell you" : `Message ${who}`), quote: quoteText(params.content) };
  }
  if (SEND_OP.test(op)) {
    const to = text(params.to);
    return {
      kind: "send",
      who: to,
      title: own || (to ? `Send to ${personFromAddress(to)}` : opTitle(op)),
      quote: quoteText(params.subject) ?? quoteText(typeof params.body === "string" ? params.body : params.text),
    };
  }
  const quiet = QUIET_OPS.has(op) || node.effect === "read";
  return { kind: quiet ? "quiet" : "work", title: own || opTitle(op) };
}

type Entry = { step: PlanStep; slot?: PlanSlot };
type Wait = { node: ProgramNode; call?: ToolCall };

class Interpreter {
  private readonly byId = new Map<string, ToolCall>();
  private readonly byName = new Map<string, ToolCall[]>();
  private readonly taken = new Map<string, number>();
  private readonly waits = new Map<string, Wait>();
  readonly entries: Entry[] = [];
  private counter = 0;

  constructor(
    calls: readonly ToolCall[],
    private readonly settled: boolean,
    private readonly now: number,
  ) {
    for (const call of calls) {
      this.byId.set(call.id, call);
      const named = this.byName.get(call.name);
      if (named) named.push(call);
      else this.byName.set(call.name, [call]);
    }
  }

  walkList(nodes: unknown, slot: PlanSlot | undefined, gone: boolean, prefix: string | undefined, depth: number): PlanSlot | undefined {
    if (depth >= MAX_PLAN_DEPTH) return slot;
    let current = slot;
    for (const node of list(nodes)) current = this.walkNode(node, current, gone, prefix, depth);
    return current;
  }

  private walkNode(node: unknown, slot: PlanSlot | undefined, gone: boolean, prefix: string | undefined, depth: number) {
    const op = nodeOp(node);
    if (op === undefined || !isPlainRecord(node)) return slot;
    if (op === "core.if") this.branch(node, slot, gone, prefix, depth);
    else if (op === "flow.parallel") {
      for (const branch of list(node.branches)) this.walkList(Array.isArray(branch) ? branch : [branch], slot, gone, prefix, depth + 1);
    } else if (op === "core.map" || op === "core.until") this.loop(node, slot, gone, prefix);
    else if (isControlOp(op)) return slot;
    else if (op === "await_event") return this.wait(node, slot, gone);
    else {
      const step = this.build(node, op, gone, this.match(node, op));
      step.title = withPrefix(step.title, prefix);
      this.push(step, slot);
    }
    return slot;
  }

  private match(node: ProgramNode, op: string): ToolCall | undefined {
    const callId = text(node.call_id);
    if (callId !== undefined) return this.byId.get(callId);
    const named = this.byName.get(op);
    const used = this.taken.get(op) ?? 0;
    if (!named || used >= named.length) return undefined;
    this.taken.set(op, used + 1);
    return named[used];
  }

  private build(node: ProgramNode, op: string, gone: boolean, call: ToolCall | undefined): PlanStep {
    const state = stateOf(call, gone || this.settled);
    const step: PlanStep = {
      key: text(node.path) ?? `s${this.counter++}`,
      ...describe(node, op),
      state,
      params: nodeParams(node),
    };
    if (call) step.call = call;
    if (isPlainRecord(node.formats)) step.formats = node.formats;
    if (op === "await_event" && call?.status === "suspended") step.when = countDown(node, call, this.now);
    return step;
  }

  private push(step: PlanStep, slot: PlanSlot | undefined) {
    if (step.kind === "quiet" && step.state !== "now" && step.state !== "failed" && step.state !== "done") return;
    if (step.state === "next" && step.when === undefined && slot?.time !== undefined) step.when = slot.time;
    this.entries.push({ step, slot });
  }

  private wait(node: ProgramNode, slot: PlanSlot | undefined, gone: boolean): PlanSlot | undefined {
    const call = this.match(node, "await_event");
    const id = text(node.id);
    if (id !== undefined) this.waits.set(id, { node, call });
    const step = this.build(node, "await_event", gone, call);
    if (step.state === "done" || step.state === "now" || step.state === "gone") this.push(step, slot);
    return step.state === "done" ? undefined : waitSlot(node, call, this.now);
  }

  private armHasCall(arm: unknown[]): boolean {
    return anyNode(arm, (node) => {
      const callId = text(node.call_id);
      return callId !== undefined && this.byId.has(callId);
    });
  }

  private branch(node: ProgramNode, slot: PlanSlot | undefined, gone: boolean, prefix: string | undefined, depth: number) {
    const thenArm = list(node.then);
    const elseArm = list(node.else);
    const test = timeoutTest(node);
    const wait = test ? this.waits.get(test.waitId) : undefined;
    const waitEnded = wait?.call?.status === "completed";
    const timedOut = waitTimedOut(wait?.call);

    let taken: "then" | "else" | "neither" | undefined;
    if (this.armHasCall(thenArm)) taken = "then";
    else if (this.armHasCall(elseArm)) taken = "else";
    else if (test && waitEnded) taken = timedOut === test.thenIsArrival ? "else" : "then";
    else if (this.settled) taken = "neither";

    const why = test && waitEnded ? (timedOut ? "nothing came" : "it came") : "the plan went the other way";
    let lapse: PlanSlot | undefined;
    if (test && wait) {
      const deadline = waitDeadline(wait.node, wait.call);
      const within = text(nodeParams(wait.node).within) ?? "24h";
      lapse =
        deadline !== undefined
          ? { label: daysAheadLabel(deadline, this.now), tone: "plain", time: clockTime(deadline) }
          : { label: `Within ${withinText(within)}`, tone: "plain" };
    }

    const labels = armLabels(node);
    const from = this.entries.length;
    const armSlot = (label: string | undefined) => (lapse && label === "If nothing comes" ? lapse : slot);
    this.walkList(thenArm, armSlot(labels.then), gone || taken === "else", joinPrefix(prefix, labels.then), depth + 1);
    this.walkList(elseArm, armSlot(labels.else), gone || taken === "then", joinPrefix(prefix, labels.else), depth + 1);
    for (const { step } of this.entries.slice(from)) if (step.state === "gone" && step.why === undefined) step.why = why;
  }

  private loop(node: ProgramNode, slot: PlanSlot | undefined, gone: boolean, prefix: string | undefined) {
    const shown = list(node.do).find((inner): inner is ProgramNode => {
      const op = nodeOp(inner);
      return op !== undefined && !op.startsWith("core.");
    });
    if (!shown) return;
    const op = text(shown.op) as string;
    const named = this.byName.get(op);
    const callId = text(shown.call_id);
    const call = named ? named[named.length - 1] : callId !== undefined ? this.byId.get(callId) : undefined;
    const ownTitle = text(node.title);
    const step = this.build(ownTitle?.trim() ? { ...shown, title: ownTitle } : shown, op, gone, call);
    step.title = withPrefix(step.title, prefix);
    this.push(step, slot);
  }
}

export function stepHeading(step: PlanStep, slot: PlanSlot | undefined): PlanSlot {
  if (step.state === "held") return { label: step.kind === "secret" ? "Your sign-in" : "Your OK", tone: "you" };
  if (step.kind === "ask" && step.who === "you" && step.state === "now") return { label: "Your answer", tone: "you" };
  if (step.state === "now" || step.state === "failed") return { label: "Now", tone: "now" };
  return slot ?? { label: "Next", tone: "plain" };
}

export const isYourTurn = (step: PlanStep): boolean =>
  step.state === "held" || (step.kind === "ask" && step.who === "you" && step.state === "now");

export function interpretPlan(nodes: unknown, calls: readonly ToolCall[], options: PlanOptions): PlanView {
  const interpreter = new Interpreter(calls, options.settled === true, options.now);
  interpreter.walkList(nodes, undefined, false, undefined, 0);
  const view: PlanView = { done: [], groups: [], gone: [] };
  for (const { step, slot } of interpreter.entries) {
    if (step.state === "done") view.done.push(step);
    else if (step.state === "gone") view.gone.push(step);
    else {
      const heading = stepHeading(step, slot);
      const last = view.groups[view.groups.length - 1];
      if (last && last.label === heading.label && last.tone === heading.tone) last.steps.push(step);
      else view.groups.push({ key: `g${view.groups.length}`, label: heading.label, tone: heading.tone, steps: [step] });
    }
  }
  return view;
}
