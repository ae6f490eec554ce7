// The name a call goes by in sentences and lists: a plan by its title, any other call by its tool.
import { planTitle } from "./planModel";
import type { ToolCall } from "./records";
import { toolDisplayName } from "./toolTexts";

export function toolLabel(call: ToolCall): string {
  if (call.name === "run_program") return planTitle(call.input) || "A plan";
  return toolDisplayName(call.name, call.title);
}
