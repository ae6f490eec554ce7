import { Icon } from "../icons/Icon";
import type { Agent } from "./agentChoice";

const DEFAULT_COLOR = "8B949E";

/** The agent's colour as "#" and hex digits; anything else from the service falls back, so it cannot add style. */
export function agentColor(agent: Pick<Agent, "color"> | undefined): string {
  const digits = (agent?.color ?? "").replace(/^#/, "");
  return `#${/^[0-9a-fA-F]{3,8}$/.test(digits) ? digits : DEFAULT_COLOR}`;
}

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
