import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ClientToolsHereContext, MemberNamesContext, SupersededFailuresContext } from "../conversationModel/contexts";
import type { ToolCall } from "../conversationModel/records";
import { renderToolRuns } from "./renderParts";
import { ToolOpRow } from "./ToolOpRow";

const call = (extra: Partial<ToolCall> = {}): ToolCall => ({ id: "c1", name: "web_search", input: { query: "tovrel" }, status: "completed", ...extra });
const row = (container: HTMLElement) => container.querySelector(".tovrel-chat-op") as HTMLElement;

describe("ToolOpRow summary and meta", () => {
  it.each<[string, Partial<ToolCall>, string[], string[]]>([
    ["a failed call by its error's title", { status: "failed", error: "boom" }, ["Web Search", "Couldn't complete", "failed"], []],
    ["a completed call by its result and duration", { output: { results: [{ title: "Tovrel" }] }, durationMs: 850 }, ["1 results · Tovrel", "850ms"], []],
    ["a completed call first seen finished shows no 0ms", { id: "fresh", output: "ok" }, ["ok"], ["0ms"]],
    ["a running call by its input and no meta", { status: "running" }, ["tovrel"], ["running"]],
    ["a rejected call", { status: "rejected" }, ["rejected"], []],
    ["a mail thread by its subject", { messages: [{ subject: "Invoice" }], output: "x" }, ["Invoice"], []],
    ["a titled call", { title: "Look it up", durationMs: 1500 }, ["Look it up", "1.5s"], ["Web Search"]],
  ])("%s", (_name, extra, shown, hidden) => {
    const { container } = render(<ToolOpRow tool={call(extra)} />);
    for (const text of shown) expect(row(container)).toHaveTextContent(text);
    for (const text of hidden) expect(row(container)).not.toHaveTextContent(text);
  });

  it("a plan given as text shows the text and cannot open; a list of steps counts them", () => {
    const { container, rerender } = render(<ToolOpRow tool={call({ name: "run_program", input: { program: "email the team" }, output: undefined })} />);
    expect(row(container)).toHaveTextContent("email the team");
    expect(row(container)).not.toHaveClass("tovrel-chat-op-expandable");
    expect(row(container)).toHaveAttribute("data-effect", "program");
    rerender(<ToolOpRow tool={call({ name: "run_program", input: { program: [] }, status: "running" })} />);
    expect(row(container)).toHaveTextContent("0 steps");
  });

  it("three identical searches are one row ×3; different inputs stay three rows", () => {
    const same = ["a", "b", "c"].map((id) => call({ id }));
    const { container, rerender } = render(<div>{renderToolRuns(same, new Map(), {}, "op")}</div>);
    expect(container.querySelectorAll(".tovrel-chat-op")).toHaveLength(1);
    expect(row(container)).toHaveTextContent("×3");
    const varied = ["a", "b", "c"].map((id) => call({ id, input: { query: id } }));
    rerender(<div>{renderToolRuns(varied, new Map(), {}, "op")}</div>);
    expect(container.querySelectorAll(".tovrel-chat-op")).toHaveLength(3);
    expect(container).not.toHaveTextContent("×");
  });
});

describe("ToolOpRow opening", () => {
  it("a provider's rate limit reads as its title and opens to the error card with Details", () => {
    const error = '[openai] 429 {"error":{"message":"You exceeded your current quota","code":429}}';
    const { container } = render(<ToolOpRow tool={call({ status: "failed", error })} />);
    expect(row(container)).toHaveTextContent("Rate limit reached · openai");
    expect(row(container)).toHaveClass("tovrel-chat-op-failed", "tovrel-chat-op-expandable");
    fireEvent.click(screen.getByRole("button", { expanded: false }));
    expect(row(container)).toHaveClass("tovrel-chat-op-open");
    expect(screen.getByText("You exceeded your current quota")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Details"));
    expect(container.querySelector("details pre")).toHaveTextContent(error);
  });

  it("a call allowed by a rule opens to who allowed it, its call and its response", () => {
    render(
      <MemberNamesContext.Provider value={{ usr_ana: "Ana" }}>
        <ToolOpRow tool={call({ approval: { by: "usr_ana", via: "rule", rule: "web_search anything" }, output: { ok: true } })} startOpen />
      </MemberNamesContext.Provider>,
    );
    expect(screen.getByText("Allowed by Ana's rule: web_search anything")).toBeInTheDocument();
    expect(screen.getByText("Call").nextElementSibling).toHaveTextContent('"query": "tovrel"');
    expect(screen.getByText("Response").nextElementSibling).toHaveTextContent('"ok": true');
  });

  it("a call with nothing to show has no chevron and no button", () => {
    const { container } = render(<ToolOpRow tool={call({ input: {}, status: "running" })} />);
    expect(container.querySelector(".tovrel-chev")).toBeNull();
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("a superseded failure is drawn quiet", () => {
    const { container } = render(
      <SupersededFailuresContext.Provider value={new Set(["c1"])}>
        <ToolOpRow tool={call({ status: "failed", error: "x" })} />
      </SupersededFailuresContext.Provider>,
    );
    expect(row(container)).toHaveClass("tovrel-chat-op-superseded");
  });

  it("a mail call opens to its messages and a closed call and response", () => {
    render(<ToolOpRow tool={call({ messages: [{ from: "Ana <ana@x.test>", subject: "Hi", body: "Hello there" }], output: { n: 1 } })} startOpen />);
    expect(screen.getByText("Hello there")).toBeInTheDocument();
    const raw = screen.getByText("Call and response").closest("details")!;
    expect(raw).not.toHaveAttribute("open");
  });

  it("a result with a preview opens to the Asset and Data tabs", () => {
    const preview = { data: { rows: 2 }, assetRef: { type: "table", name: "Leads" } };
    const drawn = vi.fn(() => <div>cell face</div>);
    render(<ToolOpRow tool={call({ preview })} renderAssetPreview={drawn} startOpen />);
    expect(screen.getByRole("tablist", { name: "Tool result view" })).toBeInTheDocument();
    expect(screen.getByText("cell face")).toBeInTheDocument();
    expect(drawn).toHaveBeenCalledWith(expect.objectContaining({ type: "document" }), expect.objectContaining({ id: "c1" }), expect.objectContaining({ source: "tool_result" }));
    fireEvent.click(screen.getByRole("tab", { name: "Data" }));
    expect(screen.getByText("Tool call data")).toBeInTheDocument();
    expect(screen.getByText("Call")).toBeInTheDocument();
  });
});

describe("ToolOpRow buttons", () => {
  type Case = [string, Partial<ToolCall>, boolean | undefined, string[], boolean];
  it.each<Case>([
    ["held for a person", { target: "approval" }, undefined, ["Approve", "Reject"], false],
    ["held for a person where client tools run", { target: "approval" }, false, ["Approve", "Reject"], false],
    ["for this computer where client tools run", { target: "client" }, true, ["Run", "Reject"], false],
    ["for this computer where the page does not say", { target: "client" }, undefined, ["Run", "Reject"], false],
    ["for this computer in a plain browser", { target: "client" }, false, [], true],
  ])("%s", (_name, extra, here, buttons, notice) => {
    render(
      <ClientToolsHereContext.Provider value={here}>
        <ToolOpRow tool={call({ status: "suspended", input: {}, ...extra })} onApprove={vi.fn()} onReject={vi.fn()} />
      </ClientToolsHereContext.Provider>,
    );
    expect(screen.queryAllByRole("button").map((button) => button.textContent)).toEqual(buttons);
    expect(screen.queryByText("This runs on your device, not in this browser. Open this job in the Tovrel app.") !== null).toBe(notice);
  });

  it("each button answers its own call once per press", () => {
    const onApprove = vi.fn();
    const onReject = vi.fn();
    const { container } = render(
      <div>
        <ToolOpRow tool={call({ id: "a", status: "suspended" })} onApprove={onApprove} onReject={onReject} />
        <ToolOpRow tool={call({ id: "b", status: "suspended" })} onApprove={onApprove} onReject={onReject} />
      </div>,
    );
    const [first, second] = [...container.querySelectorAll(".tovrel-chat-op")] as HTMLElement[];
    fireEvent.click(within(first).getByRole("button", { name: "Approve" }));
    fireEvent.click(within(second).getByRole("button", { name: "Reject" }));
    expect(onApprove.mock.calls).toEqual([["a"]]);
    expect(onReject.mock.calls).toEqual([["b"]]);
  });

  it("a finished call has no buttons", () => {
    render(<ToolOpRow tool={call({ status: "completed", target: "approval" })} onApprove={vi.fn()} onReject={vi.fn()} />);
    expect(screen.queryByRole("button", { name: "Approve" })).toBeNull();
  });
});
