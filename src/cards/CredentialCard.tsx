// Stand-in until credential request cards land: the sign-in call as a plain row.
import type { Reject } from "../conversation/contexts";
import type { ToolCall } from "../conversation/records";
import { ToolOpRow } from "../conversation/ToolOpRow";

export function CredentialCard({ call, onReject }: { call: ToolCall; onReject?: Reject }) {
  return <ToolOpRow tool={call} onReject={onReject} />;
}
