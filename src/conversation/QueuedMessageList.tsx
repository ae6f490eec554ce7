// Stand-in until the coming-up panel lands: the queued messages as plain rows.
import type { QueuedMessage } from "./records";

export type QueuedMessageListProps = {
  queued: QueuedMessage[];
  isStreaming: boolean;
  onSendNow?: (id: string) => void;
  onUnqueue?: (id: string) => void;
  onReschedule?: (id: string, at: string) => void;
};

export function QueuedMessageList({ queued }: QueuedMessageListProps) {
  return (
    <ul className="tovrel-chat-queue">
      {queued.map((row) => (
        <li key={row.id} className="tovrel-chat-cu-it" data-hold={row.hold}>
          {row.says ?? row.content}
        </li>
      ))}
    </ul>
  );
}

export type PlanRanLineProps = { nodes: unknown; steps: unknown[]; title?: string; endedAt: string; failed: boolean };

/** Stand-in: one line saying a plan ran, at its end time. */
export function PlanRanLine({ title, failed }: PlanRanLineProps) {
  return <div className={failed ? "tovrel-chat-plan-ran is-failed" : "tovrel-chat-plan-ran"}>{title ?? "A plan"} ran</div>;
}
