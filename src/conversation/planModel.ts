// Stand-in until the plan model lands: the few questions the message list asks of a plan call.
// No plan is taken to wait on anything outside, so no program is placed below the list.
import { isPlainRecord } from "../lib/records";

export function programOf(input: unknown): unknown {
  if (!isPlainRecord(input)) return undefined;
  return input.program ?? input.nodes;
}

export function planTitle(input: unknown): string | undefined {
  return isPlainRecord(input) && typeof input.title === "string" && input.title ? input.title : undefined;
}

export function hasComingUp(_program: unknown): boolean {
  return false;
}
