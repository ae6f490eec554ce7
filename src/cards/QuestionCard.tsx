// Stand-in until question cards land: the question call as a plain row.
import type { Approve } from "../conversation/contexts";
import type { ToolCall } from "../conversation/records";
import { ToolOpRow } from "../conversation/ToolOpRow";

export function QuestionCard({ call, onApprove }: { call: ToolCall; onApprove?: Approve }) {
  return <ToolOpRow call={call} onApprove={onApprove} />;
}
