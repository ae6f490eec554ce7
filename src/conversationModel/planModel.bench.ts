import { bench, describe } from "vitest";
import { interpretPlan, type ProgramNode } from "./planModel";
import type { ToolCall } from "./records";

// A generated program of the shapes agents write: lookups, sends, loops, branches and parallel
// work, with calls for three quarters of its tool steps.
function generated(size: number): { nodes: ProgramNode[]; calls: ToolCall[] } {
  const nodes: ProgramNode[] = [];
  const calls: ToolCall[] = [];
  let made = 0;
  const tool = (): ProgramNode => {
    const index = made++;
    const op = ["crm.lookup", "send_email", "notify_user", "fetch_page"][index % 4];
    if (index % 4 !== 3) calls.push({ id: `c${index}`, name: op, status: "completed", input: {}, durationMs: 20 });
    return { op, call_id: `c${index}`, params: { to: `p${index}@x.test`, subject: `Note ${index}` } };
  };
  while (made < size) {
    const shape = made % 5;
    if (shape === 0) nodes.push({ op: "core.if", params: { cond: "$x.ok" }, then: [tool(), tool()], else: [tool()] });
    else if (shape === 1) nodes.push({ op: "flow.parallel", branches: [[tool()], [tool()]] });
    else if (shape === 2) nodes.push({ op: "core.map", params: { over: "$rows" }, do: [tool()] });
    else nodes.push(tool());
  }
  return { nodes, calls: calls.slice(0, Math.round((size * 3) / 4)) };
}

// The floor: visiting the same nodes with nothing else done.
function walk(nodes: unknown): number {
  let count = 0;
  for (const node of Array.isArray(nodes) ? (nodes as ProgramNode[]) : []) {
    count += 1 + walk(node.then) + walk(node.else) + walk(node.do);
    for (const branch of Array.isArray(node.branches) ? node.branches : []) count += walk(branch);
  }
  return count;
}

const now = Date.parse("2026-03-08T12:00:00Z");
const two = generated(2_000);
const four = generated(4_000);

describe("plan interpreter (2,000 nodes with 1,500 calls beside a plain walk; 4,000 nodes should take about twice as long)", () => {
  bench("plain walk, 2,000 nodes", () => void walk(two.nodes));
  bench("interpretPlan, 2,000 nodes", () => void interpretPlan(two.nodes, two.calls, { now }));
  bench("interpretPlan, 4,000 nodes", () => void interpretPlan(four.nodes, four.calls, { now }));
});
