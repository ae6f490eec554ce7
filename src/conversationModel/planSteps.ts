// A plan's program laid flat as the rows of its step list, each row matched to the calls the
// service started for it, with the state and the short meta text the row shows.
import { inputGist } from "./activity";
import { awaitsApproval } from "./approvals";
import { hasCard } from "./cardKinds";
import { isPlainRecord } from "../lib/records";
import { foldedFailures, groupRepeats } from "./listHelpers";
import { armLabels, MAX_PLAN_DEPTH, nodeParams, opShortName, programNodeKind, type ProgramNode } from "./planModel";
import type { ToolCall } from "./records";
import { callDuration, formatDuration, heldWord, stepSummary } from "./toolTexts";

export type StepMarker = "loop" | "par";

export type ProgramStep = {
  key: string;
  name: string;
  summary: string;
  title?: string;
  id?: string;
  status?: string;
  effect?: string;
  marker?: StepMarker;
  params?: Record<string, unknown>;
  callId?: string;
  formats?: Record<string, unknown>;
  card?: Record<string, unknown>;
};
export type ArmRow = { key: string; name: ""; label: string };
export type ProgramStepRow = ProgramStep | ArmRow;

export type RowState = "label" | "pending" | "skipped" | "running" | "suspended" | "failed" | "completed";
export type MatchedRow = { row: ProgramStepRow; calls: ToolCall[]; status: RowState; meta: string; quiet: boolean };

export const isArmRow = (row: ProgramStepRow): row is ArmRow => "label" in row;

const text = (value: unknown): string | undefined => (typeof value === "string" ? value : undefined);
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);
const record = (value: unknown): Record<string, unknown> | undefined => (isPlainRecord(value) ? value : undefined);

function toolRow(node: ProgramNode, key: string, marker: StepMarker | undefined): ProgramStep {
  const params = nodeParams(node);
  const row: ProgramStep = { key, name: opShortName(node), summary: inputGist(params), params };
  for (const field of ["title", "id", "status", "effect"] as const) {
    const value = text(node[field]);
    if (value !== undefined) row[field] = value;
  }
  if (marker) row.marker = marker;
  const callId = text(node.call_id);
  if (callId !== undefined) row.callId = callId;
  const formats = record(node.formats);
  if (formats) row.formats = formats;
  const card = record(node.card);
  if (card) row.card = card;
  return row;
}

function loopPhrase(node: ProgramNode): string | undefined {
  const params = nodeParams(node);
  if (node.op === "core.until") return `until ${text(params.cond) ?? ""}`.trim();
  const over = text(params.over);
  return over === undefined ? undefined : `over ${over}`;
}

function walk(nodes: unknown, parentKey: string, marker: StepMarker | undefined, rows: ProgramStepRow[], depth: number): void {
  if (depth >= MAX_PLAN_DEPTH) return;
  list(nodes).forEach((value, index) => {
    if (!isPlainRecord(value)) return;
    const node = value;
    const key = `${parentKey}-${index}`;
    switch (programNodeKind(node)) {
      case "tool":
        rows.push(toolRow(node, key, marker));
        return;
      case "map": {
        const phrase = loopPhrase(node);
        const inner = list(node.do);
        const first = inner.find((item) => programNodeKind(item) === "tool") as ProgramNode | undefined;
        if (first) {
          const own = toolRow(first, key, "loop");
          rows.push({ key, name: own.name, summary: phrase ?? "each", marker: "loop", ...pick(own, ["title", "id", "status", "effect"]) });
          inner.filter((item) => item !== first).forEach((other, at) => walk([other], `${key}b${at}`, "loop", rows, depth + 1));
        } else {
          rows.push({ key, name: "map", summary: phrase ?? "", marker: "loop" });
          walk(inner, `${key}b`, "loop", rows, depth + 1);
        }
        return;
      }
      case "parallel":
        list(node.branches).forEach((branch, at) => walk(Array.isArray(branch) ? branch : [branch], `${key}p${at}`, "par", rows, depth + 1));
        return;
      case "if": {
        const labels = armLabels(node);
        const thenArm = list(node.then);
        const elseArm = list(node.else);
        if (labels.then && thenArm.length > 0) rows.push({ key: `${key}tl`, name: "", label: labels.then });
        walk(thenArm, `${key}t`, marker, rows, depth + 1);
        if (elseArm.length > 0) rows.push({ key: `${key}el`, name: "", label: labels.else });
        walk(elseArm, `${key}e`, marker, rows, depth + 1);
        return;
      }
      default:
        if (Array.isArray(node.body)) walk(node.body, `${key}d`, marker, rows, depth + 1);
    }
  });
}

function pick<T extends object, K extends keyof T>(from: T, keys: readonly K[]): Partial<Pick<T, K>> {
  const out: Partial<Pick<T, K>> = {};
  for (const key of keys) if (from[key] !== undefined) out[key] = from[key];
  return out;
}

export function flattenProgram(nodes: unknown): ProgramStepRow[] {
  const rows: ProgramStepRow[] = [];
  walk(nodes, "", undefined, rows, 0);
  return rows;
}

export const isFinishedStatus = (status: string | undefined): boolean => status === "completed" || status === "failed" || status === "rejected";

function stateOf(calls: readonly ToolCall[]): RowState {
  if (calls.some((call) => call.status === "running")) return "running";
  if (calls.some((call) => call.status === "suspended")) return "suspended";
  if (calls.some((call) => call.status === "failed")) return "failed";
  return "completed";
}

function durationText(call: ToolCall): string {
  const took = callDuration(call);
  return took === undefined ? "" : formatDuration(took);
}

/** The rows of a written-out plan beside its live calls: which calls each row stands for, its state and meta. */
export function matchStepRows(nodes: unknown, liveSteps: readonly ToolCall[], parentStatus: string, superseded = false): MatchedRow[] {
  const byId = new Map(liveSteps.map((call) => [call.id, call]));
  // Rows carry the op's short name, while the service may name a call by the whole dotted op.
  const byName = new Map<string, ToolCall[]>();
  for (const call of liveSteps) {
    const name = opShortName({ op: call.name });
    const named = byName.get(name);
    if (named) named.push(call);
    else byName.set(name, [call]);
  }
  const taken = new Map<string, number>();
  const finished = isFinishedStatus(parentStatus);
  const fallback: RowState = parentStatus === "completed" ? "completed" : parentStatus === "failed" ? "skipped" : "pending";
  const passedOver = foldedFailures(liveSteps);

  return flattenProgram(nodes).map((row): MatchedRow => {
    if (isArmRow(row)) return { row, calls: [], status: "label", meta: "", quiet: false };
    const loop = row.marker === "loop";
    let calls: ToolCall[];
    if (row.callId !== undefined && !loop) {
      const found = byId.get(row.callId);
      calls = found ? [found] : [];
    } else {
      const named = byName.get(row.name) ?? [];
      const from = taken.get(row.name) ?? 0;
      calls = loop ? named.slice(from) : named.slice(from, from + 1);
      taken.set(row.name, loop ? named.length : from + calls.length);
    }
    const status: RowState = calls.length === 0 ? (row.callId !== undefined && finished ? "skipped" : fallback) : stateOf(calls);
    let meta = "";
    if (status === "completed" && calls.length > 0) {
      if (loop) {
        const total = calls.reduce((sum, call) => sum + (callDuration(call) ?? 0), 0);
        meta = `${calls.length}×${total ? ` · ${formatDuration(total)}` : ""}`;
      } else meta = durationText(calls[0]);
    } else if (status === "failed") meta = "failed";
    else if (status === "suspended") meta = heldWord(calls);
    else if (status === "skipped") meta = "not run";
    else if (status === "running" && loop) meta = `${calls.length}…`;
    const failedCalls = calls.filter((call) => call.status === "failed");
    const quiet = status === "failed" && (superseded || failedCalls.every((call) => passedOver.has(call.id)));
    return { row, calls, status, meta, quiet };
  });
}

/** Where a running list stands: its last row that has started, or the first when none has. */
export function frontierOf(rows: readonly Pick<MatchedRow, "status">[]): number {
  for (let index = rows.length - 1; index >= 0; index -= 1) if (rows[index].status !== "pending" && rows[index].status !== "label") return index;
  return 0;
}

/** A plan known only from its child calls: one row per run of repeated calls. */
export function liveStepRows(tools: readonly ToolCall[]): MatchedRow[] {
  return groupRepeats(tools).map(({ first, count }): MatchedRow => {
    const row: ProgramStep = { key: first.id, id: first.id, name: first.name, summary: stepSummary(first) };
    if (first.title !== undefined) row.title = first.title;
    if (first.effect !== undefined) row.effect = first.effect;
    const status = first.status as RowState;
    let meta = "";
    if (first.status === "completed") {
      const took = durationText(first);
      meta = count > 1 ? `${count}×${took ? ` · ${took}` : ""}` : took;
    } else if (first.status === "failed") meta = "failed";
    else if (first.status === "suspended") meta = heldWord([first]);
    return { row, calls: [first], status, meta, quiet: false };
  });
}

export type StepWindowCut = { from: number; to: number; earlier: number; later: number };

/** Which rows a running plan shows: three around the step that runs now, unless the list is short or expanded. */
export function windowRows(count: number, frontier: number, windowed: boolean, expanded: boolean): StepWindowCut {
  if (!windowed || expanded || count <= 3) return { from: 0, to: count, earlier: 0, later: 0 };
  const from = Math.max(0, frontier - 2);
  const to = Math.min(count, from + 3);
  return { from, to, earlier: from, later: count - to };
}

export function onlyHeldIsCard(liveSteps: readonly ToolCall[]): boolean {
  const held = liveSteps.filter(awaitsApproval);
  return held.length === 1 && hasCard(held[0]);
}

const COMPACT_MAX = 240;

export function compactJson(value: unknown): string {
  const json = JSON.stringify(value) ?? String(value);
  return json.length > COMPACT_MAX ? `${json.slice(0, COMPACT_MAX - 3)}…` : json;
}
