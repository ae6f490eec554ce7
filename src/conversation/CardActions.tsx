// Stand-in until tool cards land: no call has a ready card yet, so every call is drawn as a row.
import type { ToolCall } from "./records";
import { ToolOpRow } from "./ToolOpRow";

export function hasCard(_call: ToolCall): boolean {
  return false;
}

export function CardActions({ call }: { call: ToolCall }) {
  return <ToolOpRow call={call} />;
}
