// What an opened call shows: who let it run, what it was asked, and what came back or went wrong.
import { useContext } from "react";
import { MemberNamesContext } from "../conversationModel/contexts";
import { ErrorCard } from "./ErrorCards";
import { jsonText } from "../conversationModel/listHelpers";
import type { ToolCall } from "../conversationModel/records";
import { approvalCaption, readApproval } from "../conversationModel/toolTexts";

const hasKeys = (input: unknown): boolean =>
  typeof input === "string" ? input !== "" : input !== null && typeof input === "object" && Object.keys(input).length > 0;

export function OpDetail({ tool }: { tool: ToolCall }) {
  const names = useContext(MemberNamesContext);
  const approval = readApproval(tool.approval);
  const failed = tool.status === "failed" && Boolean(tool.error);
  const hasOutput = tool.output !== undefined && tool.output !== null;
  return (
    <div className="tovrel-chat-op-detail">
      {approval && <div className="tovrel-chat-op-approval">{approvalCaption(approval, names)}</div>}
      {hasKeys(tool.input) && (
        <div className="tovrel-chat-op-block">
          <div className="tovrel-chat-op-block-label">Call</div>
          <pre className="tovrel-chat-json">{jsonText(tool.input)}</pre>
        </div>
      )}
      {failed ? (
        <ErrorCard raw={tool.error!} />
      ) : (
        hasOutput && (
          <div className="tovrel-chat-op-block">
            <div className="tovrel-chat-op-block-label">Response</div>
            <pre className="tovrel-chat-json">{jsonText(tool.output)}</pre>
          </div>
        )
      )}
    </div>
  );
}

export function DeviceOnlyNotice() {
  return <div className="tovrel-chat-device-only">This runs on your device, not in this browser. Open this job in the Tovrel app.</div>;
}
