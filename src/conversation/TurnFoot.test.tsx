import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Glance } from "../cards/glances";
import { SheetGlance } from "./CardSheet";
import { OpenCellContext } from "../conversationModel/contexts";
import type { ChatMessage, ToolCall } from "../conversationModel/records";
import { quietFailures, TurnFoot, useSteadyText } from "./TurnFoot";
import type { TurnGroup } from "../conversationModel/turnGroups";

afterEach(() => vi.useRealTimers());

const call = (id: string, fields: Partial<ToolCall> = {}): ToolCall => ({ id, name: "notes_read", input: {}, status: "completed", ...fields });
const message: ChatMessage = { id: "m1", role: "assistant", parts: [] };
const turn = (steps: ToolCall[]): TurnGroup => ({
  first: message,
  last: message,
  footSet: new Set(steps.map((step) => step.id)),
  steps,
  programs: steps.filter((step) => step.name === "run_program"),
  children: new Map(),
});

describe("quietFailures", () => {
  const early = call("plan", { name: "run_program", status: "failed", error: "run_program failed before any tool operations ran: no" });
  const read = call("read", { status: "failed" });
  const child = call("child", { status: "failed", parentId: "p" });
  const later = call("later");
  it.each<[string, ToolCall[], string[], boolean, string[], string[]]>([
    ["a plan that never started is always quiet", [early], [], true, ["plan"], ["plan"]],
    ["a superseded call is quiet after the fact", [read, later], ["read"], false, ["read"], ["read"]],
    ["a superseded call just seen failing live keeps its line", [read, later], ["read"], true, ["read"], []],
    ["a superseded call from an earlier burst is quiet", [read, later], ["read"], true, ["later"], ["read"]],
    ["a plan step that later steps went past is quiet", [child, later], [], false, [], ["child"]],
    ["a failure nothing went past keeps its line", [later, read], [], false, [], []],
  ])("%s", (_name, steps, superseded, wasLive, burst, quiet) => {
    expect([...quietFailures(steps, new Set(superseded), wasLive, new Set(burst))]).toEqual(quiet);
  });
});

describe("useSteadyText", () => {
  it("changes the shown text no sooner than 900 ms after the last change, then to the newest", () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ text }) => useSteadyText(text), { initialProps: { text: "" } });
    rerender({ text: "Reading b" });
    act(() => {
      vi.advanceTimersByTime(0);
    });
    expect(result.current).toBe("Reading b");
    rerender({ text: "Reading c" });
    act(() => {
      vi.advanceTimersByTime(500);
    });
    rerender({ text: "Reading d" });
    act(() => {
      vi.advanceTimersByTime(399);
    });
    expect(result.current).toBe("Reading b");
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toBe("Reading d");
  });

  it("the text shown when the line first appears counts as a change", () => {
    vi.useFakeTimers();
    const { result, rerender } = renderHook(({ text }) => useSteadyText(text), { initialProps: { text: "Reading a" } });
    act(() => {
      vi.advanceTimersByTime(75);
    });
    rerender({ text: "Reading b" });
    act(() => {
      vi.advanceTimersByTime(824);
    });
    expect(result.current).toBe("Reading a");
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toBe("Reading b");
  });
});

describe("opening a card", () => {
  const real = call("r1", { cell: { id: "ast_brief", name: "Launch brief", type: "tovrel/note" } });
  const provider = call("p1", { name: "gmail_search", cell: { id: "provider:gmail", name: "Gmail", provider: "gmail" } });

  it.each([
    ["a real cell goes to the conversation's cell viewer", true, "Launch brief", ["ast_brief"], null],
    ["a provider card opens its own sheet", true, "Gmail", [], "Gmail"],
    ["without a cell viewer a real cell opens its sheet", false, "Launch brief", [], "Launch brief"],
  ])("%s", (_name, withViewer, name, opened, sheet) => {
    const onOpenCell = vi.fn();
    const foot = <TurnFoot turn={turn([real, provider])} streaming={false} />;
    render(withViewer ? <OpenCellContext.Provider value={onOpenCell}>{foot}</OpenCellContext.Provider> : foot);
    fireEvent.click(screen.getByRole("button", { name: /2 cells from this turn/ }));
    fireEvent.click(screen.getByRole("button", { name }));
    expect(onOpenCell.mock.calls.map(([cell]) => (cell as { id: string }).id)).toEqual(opened);
    if (sheet) expect(screen.getByRole("dialog", { name: sheet })).toBeInTheDocument();
    else expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("a settled turn's failure line names the call, and Escape closes an open sheet", () => {
    const failed = call("f1", { status: "failed", cell: { id: "ast_brief", name: "Launch brief", type: "tovrel/note" }, words: { doing: "Reading", did: "Read" } });
    const { container } = render(<TurnFoot turn={turn([real, failed])} streaming={false} />);
    expect(container.querySelector(".tovrel-chat-turn-caption .tovrel-chat-turn-failed")?.textContent).toBe("Reading Launch brief failed");
    fireEvent.click(screen.getByRole("button", { name: /1 cell from this turn/ }));
    fireEvent.click(screen.getByRole("button", { name: "Launch brief" }));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.keyDown(document, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("a live foot's lists", () => {
  const plan = call("plan", { name: "run_program", status: "suspended", input: { title: "Send the notes", program: [] } });
  const untitled = call("bare", { name: "run_program", status: "running", input: { program: [{ op: "x" }] } });
  const held = (id: string) => call(id, { name: "mail_send", status: "suspended", parentId: "plan", awaits: { form: "approve" }, input: { to: id } });
  const read = call("read", { parentId: "plan" });
  const live: TurnGroup = {
    ...turn([]),
    steps: [read, held("h1"), held("h2"), untitled],
    programs: [plan, untitled],
    children: new Map([["plan", [read, held("h1"), held("h2")]]]),
  };
  const names = (selector: string) => [...document.querySelectorAll(`${selector} .tovrel-chat-step .tovrel-chat-op-name`)].map((name) => name.textContent);

  it("lists the plan's steps flat beside other runs by title, and holds the waiting ones under the plan's buttons", () => {
    const onApprove = vi.fn();
    const onReject = vi.fn();
    render(<TurnFoot turn={live} streaming={false} onApprove={onApprove} onReject={onReject} />);
    expect(names(".tovrel-chat-turn-pending")).toEqual(["Mail Send", "Mail Send"]);
    fireEvent.click(screen.getByRole("button", { name: "Send the notes" }));
    expect(names(".tovrel-chat-turn-list")).toEqual(["Notes Read", "Working"]);
    fireEvent.click(screen.getByRole("button", { name: "Approve all 2" }));
    fireEvent.click(screen.getByRole("button", { name: "Reject all" }));
    expect(onApprove).toHaveBeenCalledWith("plan");
    expect(onReject).toHaveBeenCalledWith("plan");
  });
});

describe("SheetGlance", () => {
  it.each<[string, Glance, string]>([
    ["rows beyond those shown", { kind: "rows", rows: Array.from({ length: 20 }, (_, i) => [`r${i}`]), total: 312 }, "20 of 312 rows"],
    ["fields with a total and no noun", { kind: "fields", rows: [{ key: "A", value: "1" }], total: 50 }, "The newest of 50 items"],
    ["a pull with additions only", { kind: "pull", state: "open", title: "Fix", additions: 12 }, "open · +12 \u22120"],
    ["a numbered pull", { kind: "pull", state: "merged", title: "Fix", number: 4, statusLabel: "Merged" }, "#4: Fix"],
    [
      "an agenda",
      { kind: "agenda", day: { weekday: "Mon", day: 2, month: "Mar" }, events: [{ title: "Standup", when: "9:00 AM", where: "Room 4" }], nothing: undefined },
      "9:00 AM · Room 4",
    ],
  ])("%s", (_name, glance, text) => {
    const { container } = render(<>{SheetGlance({ glance })}</>);
    expect(container.textContent).toContain(text);
  });

  it("sources link out only over http and https, without opener or referrer", () => {
    const glance: Glance = {
      kind: "sources",
      query: "launch",
      total: 2,
      items: [
        { title: "Guide", site: "a.com", url: "https://a.com/g" },
        { title: "Trap", site: "b.org", url: "javascript:alert(1)" },
      ],
    };
    render(<>{SheetGlance({ glance })}</>);
    expect(screen.getByText("“launch”")).toBeInTheDocument();
    const link = screen.getByRole("link", { name: "Guide" });
    expect(link).toHaveAttribute("href", "https://a.com/g");
    expect(link).toHaveAttribute("target", "_blank");
    expect(link).toHaveAttribute("rel", "noopener noreferrer");
    expect(screen.queryByRole("link", { name: "Trap" })).toBeNull();
    expect(screen.getByText("Trap")).toBeInTheDocument();
  });

  it("draws nothing for kinds the sheet shows otherwise", () => {
    expect(SheetGlance({ glance: { kind: "did", lines: ["a"] } })).toBeNull();
  });
});
