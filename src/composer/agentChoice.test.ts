import { describe, expect, it } from "vitest";
import { agentLabel, agentMenuRows, chooseAgent, readAgentList, type AgentList } from "./agentChoice";

const list: AgentList = {
  agents: [
    { id: "a1", agent_id: "eng-fast", display_name: "Fast" },
    { id: "a2", agent_id: "eng-deep", display_name: "Deep", section: "Reasoning", cost_tier: "$$$" },
    { id: "a3", display_name: "Coder", section: "Code" },
    { id: "a4", display_name: "Plain" },
  ],
  recommended: [
    { role: "everyday", agent_id: "eng-fast", label: "Everyday", description: "Quick" },
    { role: "missing", agent_id: "eng-gone", label: "Gone" },
  ],
  defaultAgentId: "a2",
};

describe("chooseAgent", () => {
  const base = { jobAgentId: null, pickedSinceKey: false, pickedHere: false, storedId: null };
  it.each([
    ["the job's agent, by engine", { ...base, jobAgentId: "eng-fast" }, list, "a1"],
    ["the job's agent, by id", { ...base, jobAgentId: "a3" }, list, "a3"],
    ["a pick since the key changed beats the job's agent", { ...base, jobAgentId: "a3", pickedSinceKey: true, pickedHere: true, storedId: "a4" }, list, "a4"],
    ["a stored pick made here beats the default", { ...base, pickedHere: true, storedId: "a4" }, list, "a4"],
    ["the default beats a stored id not picked here", { ...base, storedId: "a4" }, list, "a2"],
    ["a stored engine id is not an id", { ...base, pickedHere: true, storedId: "eng-fast" }, list, "a2"],
    ["a stored id when the default is not listed", { ...base, storedId: "a4" }, { ...list, defaultAgentId: "zz" }, "a4"],
    ["else the first agent", base, { ...list, defaultAgentId: undefined }, "a1"],
    ["none for an empty list", { ...base, jobAgentId: "a1" }, { agents: [], recommended: [] }, null],
  ])("%s", (_label, inputs, agents, expected) => {
    expect(chooseAgent(agents, inputs)).toBe(expected);
  });
});

describe("agent labels and menu", () => {
  it.each([
    ["a recommended slot's label", list.agents[0], "Everyday"],
    ["the display name", list.agents[1], "Deep"],
    ["Auto without an agent", undefined, "Auto"],
    ["Auto without a name", { id: "x" }, "Auto"],
  ])("%s", (_label, agent, expected) => {
    expect(agentLabel(agent, list.recommended)).toBe(expected);
  });

  it("lists recommended slots whose agent is listed, then More models, then sections in order of appearance", () => {
    const rows = agentMenuRows(list).map((row) => (row.kind === "heading" ? `# ${row.text}` : `${row.label}${row.engine ? ` (${row.engine})` : ""}`));
    expect(rows).toEqual(["# Recommended", "Everyday (Fast)", "# More models", "Fast", "Plain", "# Reasoning", "Deep", "# Code", "Coder"]);
  });

  it("has no More models heading without recommended rows", () => {
    const rows = agentMenuRows({ ...list, recommended: [] }).map((row) => (row.kind === "heading" ? `# ${row.text}` : row.label));
    expect(rows).toEqual(["Fast", "Plain", "# Reasoning", "Deep", "# Code", "Coder"]);
  });

  it("reads only well-formed answers", () => {
    expect(readAgentList(null)).toEqual({ agents: [], recommended: [] });
    expect(readAgentList({ agents: [{ id: "a" }, { name: "no id" }, 3], recommended: [{ role: "r" }], defaultAgentId: 5 })).toEqual({
      agents: [{ id: "a" }],
      recommended: [],
    });
  });
});
