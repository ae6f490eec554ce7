// Which agent the composer offers, and how its menu is laid out.

export type Agent = {
  id: string;
  agent_id?: string;
  display_name?: string;
  cost_tier?: string;
  icon?: string;
  color?: string;
  section?: string;
};
export type RecommendedSlot = { role: string; agent_id: string; label?: string; description?: string };
export type AgentList = { agents: Agent[]; recommended: RecommendedSlot[]; defaultAgentId?: string };

export const EMPTY_AGENTS: AgentList = { agents: [], recommended: [] };

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** The service's answer as a list; anything unreadable is left out. */
export function readAgentList(answer: unknown): AgentList {
  if (!isObject(answer)) return EMPTY_AGENTS;
  const agents = (Array.isArray(answer.agents) ? answer.agents : []).filter(
    (a): a is Agent => isObject(a) && typeof a.id === "string",
  );
  const recommended = (Array.isArray(answer.recommended) ? answer.recommended : []).filter(
    (s): s is RecommendedSlot => isObject(s) && typeof s.agent_id === "string",
  );
  return { agents, recommended, ...(typeof answer.defaultAgentId === "string" ? { defaultAgentId: answer.defaultAgentId } : {}) };
}

/** The engine an agent stands for: its `agent_id`, else its own id. */
export const engineOf = (agent: Agent): string => agent.agent_id ?? agent.id;

export const agentMatching = (agents: readonly Agent[], id: string | null | undefined): Agent | undefined =>
  id ? agents.find((a) => a.id === id || a.agent_id === id) : undefined;

export type ChoiceInputs = {
  jobAgentId?: string | null;
  /** The user picked an agent since the draft key last changed. */
  pickedSinceKey: boolean;
  /** The user picked an agent at some point in this composer. */
  pickedHere: boolean;
  storedId: string | null;
};

export function chooseAgent(list: AgentList, inputs: ChoiceInputs): string | null {
  const { agents } = list;
  const listed = (id: string | null | undefined) => (id && agents.some((a) => a.id === id) ? id : null);
  if (!inputs.pickedSinceKey) {
    const forJob = agentMatching(agents, inputs.jobAgentId);
    if (forJob) return forJob.id;
  }
  return (
    (inputs.pickedHere ? listed(inputs.storedId) : null) ??
    listed(list.defaultAgentId) ??
    listed(inputs.storedId) ??
    agents[0]?.id ??
    null
  );
}

export function agentLabel(agent: Agent | undefined, recommended: readonly RecommendedSlot[]): string {
  if (!agent) return "Auto";
  const slot = recommended.find((s) => s.agent_id === engineOf(agent));
  return slot?.label || agent.display_name || "Auto";
}

export type AgentMenuRow =
  | { kind: "heading"; text: string }
  | { kind: "agent"; agent: Agent; label: string; description?: string; engine?: string; key: string };

export function agentMenuRows(list: AgentList): AgentMenuRow[] {
  const rows: AgentMenuRow[] = [];
  const name = (agent: Agent) => agent.display_name || agent.id;
  const slots = list.recommended
    .map((slot) => ({ slot, agent: list.agents.find((a) => engineOf(a) === slot.agent_id || a.id === slot.agent_id) }))
    .filter((entry): entry is { slot: RecommendedSlot; agent: Agent } => !!entry.agent);
  if (slots.length > 0) {
    rows.push({ kind: "heading", text: "Recommended" });
    for (const { slot, agent } of slots) {
      const label = slot.label || name(agent);
      rows.push({
        kind: "agent",
        agent,
        label,
        description: slot.description,
        engine: label !== name(agent) ? name(agent) : undefined,
        key: `slot:${slot.role}:${agent.id}`,
      });
    }
  }
  const loose = list.agents.filter((a) => !a.section);
  if (loose.length > 0 && slots.length > 0) rows.push({ kind: "heading", text: "More models" });
  for (const agent of loose) rows.push({ kind: "agent", agent, label: name(agent), key: `agent:${agent.id}` });
  const sections: string[] = [];
  for (const agent of list.agents) if (agent.section && !sections.includes(agent.section)) sections.push(agent.section);
  for (const section of sections) {
    rows.push({ kind: "heading", text: section });
    for (const agent of list.agents.filter((a) => a.section === section))
      rows.push({ kind: "agent", agent, label: name(agent), key: `agent:${agent.id}` });
  }
  return rows;
}
