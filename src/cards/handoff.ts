// Reading a handoff: a message the agent drafted that a person sends by hand, and the reply that
// person brings back.
import type { ToolCall } from "../conversationModel/records";
import { bodyKeys, cardOf, toolValueText, trimmedText, type HandoffApp } from "../conversationModel/cardRecord";
import type { ChipTone } from "./CardParts";

export type HandoffPhase = "handoff" | "reply" | "done";

export function handoffPhase(call: Pick<ToolCall, "status" | "awaits">): HandoffPhase {
  if (call.status === "completed" || call.status === "failed" || call.status === "rejected") return "done";
  return call.status === "suspended" && call.awaits?.form === "reply" ? "reply" : "handoff";
}

export const handoffDraft = (call: ToolCall): string => toolValueText(call, bodyKeys(cardOf(call))[0]);
export const handoffRecipient = (call: ToolCall): string => toolValueText(call, cardOf(call).to);
export const handoffSender = (call: ToolCall): string => toolValueText(call, cardOf(call).sentBy);

export function handoffApp(call: ToolCall): HandoffApp | undefined {
  const id = toolValueText(call, cardOf(call).via);
  if (!id) return undefined;
  return (cardOf(call).apps ?? []).find((app) => app.id === id);
}

/** What was handed off, in the reply phase: the text the person sent, else the draft. */
export function sentText(call: ToolCall): string {
  const sent = call.input?.sent;
  return typeof sent === "string" ? sent : handoffDraft(call);
}

/** Only the people named as able to act, when the signed-in person is not among them. */
export function othersToAct(call: Pick<ToolCall, "waitingOn">): string[] | undefined {
  const waiting = call.waitingOn;
  return waiting && waiting.you === false ? (waiting.who ?? []) : undefined;
}

export type ReplyFile = { url: string; name?: string };

const isWebAddress = (url: string): boolean => /^https?:\/\//i.test(url);

export type HandoffOutcome = {
  sent: boolean;
  text: string;
  edited: boolean;
  chip: string;
  tone: ChipTone;
  reply: string;
  /** Pictures of the reply; an address that is not a web address is never loaded. */
  files: ReplyFile[];
  replied: boolean;
};

export function handoffOutcome(call: ToolCall): HandoffOutcome {
  const output = call.output && typeof call.output === "object" && !Array.isArray(call.output) ? (call.output as Record<string, unknown>) : {};
  const draft = handoffDraft(call);
  const sent = call.status === "completed" && typeof output.sent === "string";
  const text = sent ? (output.sent as string) : draft;
  const reply = trimmedText(output.reply);
  const listed = Array.isArray(output.files) ? output.files : [];
  const replied = reply !== "" || listed.length > 0;
  const files = listed.flatMap((file): ReplyFile[] => {
    const record = file && typeof file === "object" ? (file as Record<string, unknown>) : {};
    return typeof record.url === "string" && isWebAddress(record.url)
      ? [{ url: record.url, ...(typeof record.name === "string" ? { name: record.name } : {}) }]
      : [];
  });
  let chip = "Sent";
  if (!sent) chip = "Not sent";
  else if (replied) chip = "Replied";
  else if (output.timed_out === true) chip = "No reply";
  else if (cardOf(call).waitsForReply && output.reply === null) chip = "No reply needed";
  return { sent, text, edited: sent && text.trim() !== draft, chip, tone: replied ? "done" : "quiet", reply, files, replied };
}
