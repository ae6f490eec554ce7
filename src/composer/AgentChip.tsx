import { Icon } from "../icons/Icon";
import type { Agent } from "./agentChoice";

export const agentColor = (agent: Pick<Agent, "color"> | undefined): string => `#${(agent?.color || "8B949E").replace(/^#/, "")}`;

export function AgentChip({ agent, size = 18 }: { agent: Agent | undefined; size?: number }) {
  const color = agentColor(agent);
  return (
    <span
      className="agent-chip"
      aria-hidden="true"
      style={{
        width: size,
        height: size,
        color,
        background: `color-mix(in srgb, ${color} 18%, transparent)`,
        borderRadius: Math.round(size / 4),
        display: "inline-flex",
        alignItems: "center",
        justifyContent: "center",
      }}
    >
      <Icon name={agent?.icon} size={Math.round(size * 0.55)} />
    </span>
  );
}
