// Stand-in until turn grouping lands: every call stays in the flow, no text is interstitial and
// reasoning is not merged.
import type { ChatMessage, MessagePart, ToolCall } from "./records";

export type TurnGroup = {
  first: ChatMessage;
  last: ChatMessage;
  footSet: ReadonlySet<string>;
  steps: ToolCall[];
  programs: ToolCall[];
  children: ReadonlyMap<string, ToolCall[]>;
};

export function groupTurns(_messages: readonly ChatMessage[], _hasComingUp: (call: ToolCall) => boolean): TurnGroup[] {
  return [];
}

export function findInterstitials(_messages: readonly ChatMessage[]): ReadonlySet<MessagePart> {
  return new Set();
}

export function mergeReasoning(_messages: readonly ChatMessage[]): ReadonlyMap<MessagePart, string | undefined> {
  return new Map();
}
