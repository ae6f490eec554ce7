import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { MAX_PLAN_DEPTH } from "../conversationModel/planModel";
import { ProgramTree } from "./ProgramTree";

// An `if` nested `levels` deep, a tool call at the bottom.
function nested(levels: number): unknown[] {
  let nodes: unknown[] = [{ op: "gmail.send", id: "sent", to: "ana@example.com" }];
  for (let level = 0; level < levels; level++) nodes = [{ op: "core.if", cond: `$c${level}`, then: nodes }];
  return nodes;
}

describe("ProgramTree", () => {
  it.each([[[]], [null], [{ op: "core.if" }]])("a program with no steps (%j) reads as empty", (program) => {
    const { container } = render(<ProgramTree nodes={program} />);
    expect(container.textContent).toBe("(empty program)");
  });

  it("draws every level of a program within the depth limit, down to its tool call", () => {
    const { container } = render(<ProgramTree nodes={nested(MAX_PLAN_DEPTH - 1)} />);
    expect(container.querySelectorAll("ol.tovrel-chat-tree")).toHaveLength(MAX_PLAN_DEPTH);
    expect(container.querySelector(".tovrel-chat-tree-more")).toBeNull();
    expect(container.querySelector('li[data-kind="tool"]')?.textContent).toContain("gmail.send → sent");
  });

  it("stops past the depth limit with an ellipsis instead of drawing a deeper program", () => {
    const { container } = render(<ProgramTree nodes={nested(MAX_PLAN_DEPTH + 200)} />);
    expect(container.querySelectorAll("ol.tovrel-chat-tree")).toHaveLength(MAX_PLAN_DEPTH);
    expect(container.querySelectorAll(".tovrel-chat-tree-more")).toHaveLength(1);
    expect(container.querySelector('li[data-kind="tool"]')).toBeNull();
  });
});
