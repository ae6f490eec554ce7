// What a turn's foot tells of the calls it holds: receipts for what left the conversation (a
// message, a transfer, a statement), a few change lines, a sentence of the rest and the lists behind.
import {
  buildActivitySentence,
  changeWords,
  hasNamedPreview,
  inputGist,
  isNameableStep,
  isReadStep,
  type LabelOf,
  type ToolSentence,
} from "./activity";
import { hasCard, isTransfer } from "./cardKinds";
import { cardOf, cardValues, timeOfDay, valueText } from "./cardRecord";
import { resultFaces, type ResultFace } from "./faces";
import { addressNames } from "./mail";
import { queryInfo } from "./sql";
import { transferInfo } from "./transfer";
import type { ToolCall } from "./records";
import { isFinished, type TurnGroup } from "./turnGroups";

export type Receipt = { tool: ToolCall; lead: string; to: string; cc: string; bcc: string; at?: string; failed: boolean };

export type ChangeRow = { tool: ToolCall; label: string; detail: string; did: string; thing: string; count: number; declined: boolean };

export type TurnLedger = {
  receipts: Receipt[];
  changes: ChangeRow[];
  faces: ResultFace[];
  words?: ToolSentence;
  also?: string;
  changed: ToolCall[];
  read: ToolCall[];
  others: ToolCall[];
};

const CHANGE_ROWS = 3;

export function isFootLive(turn: TurnGroup, streaming: boolean): boolean {
  return streaming || turn.steps.some((call) => !isFinished(call)) || turn.programs.some((call) => !isFinished(call));
}

export function waitsForPerson(call: ToolCall): boolean {
  if (call.status !== "suspended") return false;
  const as = cardOf(call).as;
  return hasCard(call) || as === "question" || as === "sign_in" || call.awaits?.form === "approve";
}

export function becomesReceipt(call: ToolCall): boolean {
  if (!hasCard(call) || !isFinished(call)) return false;
  const as = cardOf(call).as;
  return as === "message" || as === "query" || (as === "pay" && isTransfer(call));
}

/** "Ann", "Ann and Bo", "Ann, Bo and Cy". */
function joinNames(names: readonly string[]): string {
  if (names.length <= 1) return names[0] ?? "";
  return `${names.slice(0, -1).join(", ")} and ${names.at(-1)}`;
}

// By outcome: done, failed, or neither (rejected, or never run).
const byOutcome = (call: ToolCall, done: string, failed: string, neither: string): string =>
  call.status === "completed" ? done : call.status === "failed" ? failed : neither;

export function receiptOf(call: ToolCall): Receipt {
  const approvedAt = call.approval?.at;
  const base = {
    tool: call,
    cc: "",
    bcc: "",
    at: timeOfDay(typeof approvedAt === "string" ? approvedAt : undefined),
    failed: call.status === "failed",
  };
  const card = cardOf(call);
  if (card.as === "query") {
    const info = queryInfo(call);
    const verb = info.verb.toLowerCase();
    const rows = info.affectedRows === undefined ? "" : ` (${info.affectedRows} ${info.affectedRows === 1 ? "row" : "rows"})`;
    return { ...base, lead: byOutcome(call, info.pastVerb, `Couldn't ${verb}`, `Did not ${verb}`), to: `${info.table || "database"}${rows}` };
  }
  if (card.as === "pay") {
    const info = transferInfo(call);
    const figure = info.figure ? ` ${info.figure}` : "";
    return { ...base, lead: byOutcome(call, `Sent${figure} to`, `Couldn't send${figure} to`, `Not sent${figure} to`), to: info.to || "recipient" };
  }
  const values = cardValues(call);
  const names = (key: string | undefined) => joinNames(addressNames(valueText(values, key)));
  const lead = card.saves
    ? byOutcome(call, "Draft saved for", "Couldn't save the draft for", "Draft not saved for")
    : byOutcome(call, "Sent to", "Couldn't send to", "Not sent to");
  return { ...base, lead, to: card.toText || names(card.to), cc: names(card.cc), bcc: names(card.bcc) };
}

function isChange(call: ToolCall): boolean {
  if (call.status === "rejected") return true;
  if (call.status !== "completed" || isReadStep(call)) return false;
  return call.effect === "approval" || call.effect === "destroy" || (call.effect === "write" && hasNamedPreview(call));
}

const counted = (count: number, one: string, many: string): string => `${count} ${count === 1 ? one : many}`;

export function buildTurnLedger(calls: readonly ToolCall[], labelOf: LabelOf): TurnLedger {
  const receipts: Receipt[] = [];
  const rest: ToolCall[] = [];
  for (const call of calls) {
    if (becomesReceipt(call)) receipts.push(receiptOf(call));
    else rest.push(call);
  }
  // A rejected read is something the person turned down, so it is told once, as a change.
  const changes = rest.filter(isChange);
  const read = rest.filter((call) => isReadStep(call) && !isChange(call));
  const others = rest.filter((call) => !isReadStep(call) && !isChange(call));

  const byName = new Map<string, ToolCall[]>();
  for (const call of changes) {
    const named = byName.get(call.name);
    if (named) named.push(call);
    else byName.set(call.name, [call]);
  }
  const rows = [...byName.values()].map(([first, ...more]): ChangeRow => {
    const { did, thing } = changeWords(first, labelOf);
    return { tool: first, label: labelOf(first), detail: inputGist(first.input), did, thing, count: more.length + 1, declined: first.status === "rejected" };
  });
  const moreChanges = rows.slice(CHANGE_ROWS).reduce((sum, row) => sum + row.count, 0);

  const done = rest.filter((call) => call.status === "completed" && !isChange(call));
  const worded = done.filter(isNameableStep);
  const unworded = done.length - worded.length;
  const also = [
    moreChanges > 0 ? `${moreChanges} more ${moreChanges === 1 ? "change" : "changes"}` : "",
    unworded > 0 ? counted(unworded, worded.length > 0 ? "other step" : "step", worded.length > 0 ? "other steps" : "steps") : "",
  ]
    .filter(Boolean)
    .join(" · ");

  return {
    receipts,
    changes: rows.slice(0, CHANGE_ROWS),
    faces: resultFaces(calls, labelOf),
    words: worded.length > 0 ? buildActivitySentence(worded, labelOf) : undefined,
    also: also || undefined,
    changed: [...receipts.map((receipt) => receipt.tool), ...changes],
    read,
    others,
  };
}
