import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { MessagePart, ToolCall } from "../conversationModel/records";
import { renderParts, renderToolRuns } from "./renderParts";

const file = (url: string): MessagePart => ({ type: "file", url });
const text = (value: string): MessagePart => ({ type: "text", text: value });
const tool = (id: string, extra: Partial<ToolCall> = {}): MessagePart => ({
  type: "tool",
  tool: { id, name: "search", input: { q: id }, status: "completed", ...extra },
});
const draw = (parts: MessagePart[], role: "user" | "assistant" = "assistant", footSet?: Set<string>) =>
  render(<div>{renderParts(parts, { role, footSet })}</div>).container;

describe("renderParts", () => {
  it.each<[string, MessagePart[], number[]]>([
    ["two files in a row are one block", [file("https://f.example/a.pdf"), file("https://f.example/b.mp3")], [2]],
    ["a text between files makes two blocks", [file("https://f.example/a.pdf"), text("x"), file("https://f.example/b.pdf")], [1, 1]],
  ])("%s", (_name, parts, sizes) => {
    const blocks = [...draw(parts).querySelectorAll(".tovrel-chat-files")];
    expect(blocks.map((block) => block.children.length)).toEqual(sizes);
  });

  it("a child call is a live step of its parent's row, not a row of its own", () => {
    const root = draw([tool("p", { name: "run_program" }), tool("c", { parentId: "p", name: "step" }), tool("z", { input: { other: 1 } })]);
    const rows = [...root.querySelectorAll(".tovrel-chat-op")].filter((row) => !row.closest(".tovrel-chat-op-steps"));
    expect(rows.map((row) => row.getAttribute("data-tool-id"))).toEqual(["p", "z"]);
    fireEvent.click(rows[0].querySelector(".tovrel-chat-op-head")!);
    expect(rows[0].querySelector(".tovrel-chat-op-steps [data-tool-id='c']")).not.toBeNull();
  });

  it("calls of the turn's foot are left out of the flow and split runs", () => {
    const root = draw([tool("a"), tool("b"), tool("c", { input: { x: 1 } })], "assistant", new Set(["b"]));
    expect([...root.querySelectorAll(".tovrel-chat-op")].map((row) => row.getAttribute("data-tool-id"))).toEqual(["a", "c"]);
  });

  it("a person's text shows addresses as links and otherwise stays plain", () => {
    const root = draw([text("see https://a.example/x."), text("no link <b>here</b> *a*")], "user");
    const [linked, plain] = [...root.querySelectorAll(".tovrel-chat-text")];
    expect(linked.querySelector("a")).toHaveAttribute("href", "https://a.example/x");
    expect(linked.textContent).toBe("see https://a.example/x.");
    expect(plain.innerHTML).toBe("no link &lt;b&gt;here&lt;/b&gt; *a*");
  });

  it("the agent's text is Markdown; empty texts and blank reasoning draw nothing", () => {
    const root = draw([text("**bold**"), text(""), { type: "reasoning", text: "  " }]);
    expect(root.querySelectorAll(".tovrel-chat-text")).toHaveLength(1);
    expect(root.querySelector("strong")).toHaveTextContent("bold");
    expect(root.querySelector(".tovrel-chat-reasoning")).toBeNull();
  });

  it("reasoning is folded with the last paragraph as a peek, and opens to the whole text", () => {
    draw([{ type: "reasoning", text: "First idea.\n\nThen   the\nlast one." }]);
    const head = screen.getByRole("button", { name: /Thinking/ });
    expect(head).toHaveAttribute("aria-expanded", "false");
    expect(head).toHaveTextContent("Then the last one.");
    fireEvent.click(head);
    expect(head).toHaveAttribute("aria-expanded", "true");
    expect(document.querySelector(".tovrel-chat-reasoning-body")).toHaveTextContent("First idea. Then the last one.");
  });
});

describe("renderToolRuns", () => {
  const call = (id: string, extra: Partial<ToolCall> = {}): ToolCall => ({ id, name: "search", input: {}, status: "completed", ...extra });
  it.each<[string, ToolCall, string]>([
    ["an inline result", call("s", { name: "show", output: { inlineRender: true, kind: "text", content: "hello" } }), ".tovrel-chat-shown pre"],
    ["a result not meant inline is a row", call("s", { name: "show", output: { content: "hello" } }), ".tovrel-chat-op"],
    ["a connection", call("c", { name: "tovrel_connect", output: { token: "abcd1234", url: "/connect/abcd1234" } }), ".tovrel-chat-connect"],
  ])("%s", (_name, value, selector) => {
    const { container } = render(<div>{renderToolRuns([value], new Map(), {}, "op")}</div>);
    expect(container.querySelector(selector)).not.toBeNull();
  });

  it("three identical completed calls are one row counting three", () => {
    const { container } = render(<div>{renderToolRuns([call("1"), call("2"), call("3")], new Map(), {}, "op")}</div>);
    expect(container.querySelectorAll(".tovrel-chat-op")).toHaveLength(1);
    expect(container.querySelector(".tovrel-chat-op-count")).toHaveTextContent("×3");
  });
});
