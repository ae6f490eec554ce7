import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BelowPlansContext, PlanControlsContext, SupersededFailuresContext } from "../conversationModel/contexts";
import { MailThreadView } from "./MailThreadView";
import { HeldCallEditor } from "./PlanSteps";
import { QueuedMessageList } from "./QueuedMessageList";
import type { ToolCall } from "../conversationModel/records";
import { ToolOpRow } from "./ToolOpRow";

const call = (id: string, name: string, status: ToolCall["status"], more: Partial<ToolCall> = {}): ToolCall => ({ id, name, status, input: {}, ...more });
const plan = (program: unknown, status: ToolCall["status"], more: Partial<ToolCall> = {}) =>
  call("plan", "run_program", status, { input: { title: "Morning brief", program }, ...more });
const stepNames = (container: HTMLElement) =>
  [...container.querySelectorAll(".tovrel-chat-step .tovrel-chat-op-summary")].map((element) => element.textContent);

const eight = Array.from({ length: 8 }, (_, index) => ({ op: "lookup", params: { name: `step ${index + 1}` } }));
const eightCalls = (running: number) =>
  Array.from({ length: running }, (_, index) => call(`s${index}`, "lookup", index === running - 1 ? "running" : "completed", { durationMs: 100 }));

afterEach(() => {
  vi.useRealTimers();
});

describe("plan rows", () => {
  it("a running plan of eight steps shows three around the fifth; finished, it opens to all eight", () => {
    const { container, rerender } = render(<ToolOpRow tool={plan(eight, "running")} liveSteps={eightCalls(5)} />);
    expect(stepNames(container)).toEqual(["step 3", "step 4", "step 5"]);
    expect(screen.getByText("2 earlier")).toBeInTheDocument();
    expect(screen.getByText("+3 more steps")).toBeInTheDocument();
    fireEvent.click(screen.getByText("2 earlier"));
    expect(stepNames(container)).toHaveLength(8);
    expect(screen.getByText("Show fewer")).toBeInTheDocument();

    const done = Array.from({ length: 8 }, (_, index) => call(`s${index}`, "lookup", "completed", { durationMs: 100 }));
    rerender(<ToolOpRow tool={plan(eight, "completed", { durationMs: 2_500 })} liveSteps={done} />);
    expect(stepNames(container)).toEqual([]);
    expect(container.querySelector(".tovrel-chat-op")).toHaveTextContent("2.5s");
    fireEvent.click(screen.getByRole("button", { name: /Morning brief/ }));
    expect(stepNames(container)).toHaveLength(8);
  });

  it("a failed plan starts open unless superseded; a refused one reads not run", () => {
    const refused = plan(eight, "failed", { error: "run_program failed before any tool operations ran: bad ref" });
    const { container, rerender } = render(<ToolOpRow tool={refused} liveSteps={[]} />);
    const row = container.querySelector(".tovrel-chat-op")!;
    expect(row).toHaveClass("tovrel-chat-op-refused", "tovrel-chat-op-open");
    expect(row).toHaveTextContent("not run");
    expect(container.querySelectorAll(".tovrel-chat-op-skipped")).toHaveLength(8);

    rerender(
      <SupersededFailuresContext.Provider value={new Set(["plan"])}>
        <ToolOpRow tool={plan(eight, "failed", { error: "boom" })} liveSteps={[]} />
      </SupersededFailuresContext.Provider>,
    );
    expect(container.querySelector(".tovrel-chat-op")).not.toHaveClass("tovrel-chat-op-open");
    expect(container.querySelector(".tovrel-chat-op")).toHaveTextContent("failed");
  });

  it("a finished plan without steps opens to its raw program", () => {
    const { container, rerender } = render(<ToolOpRow tool={plan([{ op: "core.let", id: "x", params: { be: 1 } }], "completed")} liveSteps={[]} />);
    fireEvent.click(container.querySelector(".tovrel-chat-op-head")!);
    expect(container.querySelector(".tovrel-chat-tree")).toHaveTextContent("core.let → x 1");
    rerender(<ToolOpRow tool={plan([], "completed", { id: "empty" })} liveSteps={[]} />);
    expect(container.querySelector(".tovrel-chat-op-expandable")).toBeNull();
  });

  it("an ask-only plan waiting on someone shows the Coming-up panel with the question", () => {
    const program = [{ op: "ask_user", params: { to: ["@maria"], questions: [{ question: "Which venue?" }] } }];
    const { container } = render(<ToolOpRow tool={plan(program, "suspended")} liveSteps={[]} />);
    expect(container.querySelector(".tovrel-chat-cu-head")).toHaveTextContent("Coming up · Morning brief");
    expect(container.querySelector(".tovrel-chat-cu")).toHaveTextContent("Ask @maria");
    expect(container.querySelector(".tovrel-chat-cu")).toHaveTextContent("“Which venue?”");
  });

  it("below the list the row only points there; controls cancel the plan and fire a clock wait", () => {
    const program = [{ op: "await_event", id: "t", params: { on: "clock", at: "2026-03-09T07:00:00" } }, { op: "notify_user", params: { content: "Brief" } }];
    const wait = call("w", "await_event", "suspended", { input: { fires_at: new Date(Date.now() + 3_600_000).toISOString() } });
    const controls = { cancel: vi.fn(), now: vi.fn(), move: vi.fn() };
    const { container, rerender } = render(
      <BelowPlansContext.Provider value={new Set(["plan"])}>
        <ToolOpRow tool={plan(program, "suspended")} liveSteps={[wait]} onApprove={vi.fn()} onReject={vi.fn()} />
      </BelowPlansContext.Provider>,
    );
    expect(container).toHaveTextContent("◷ Morning brief · waiting, in Coming up below");
    expect(container.querySelector(".tovrel-chat-tool-approve")).toBeNull();

    rerender(
      <PlanControlsContext.Provider value={controls}>
        <ToolOpRow tool={plan(program, "suspended")} liveSteps={[wait]} />
      </PlanControlsContext.Provider>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Cancel this plan" }));
    expect(controls.cancel).toHaveBeenCalledWith("plan");
    fireEvent.click(screen.getByTitle("Now, or another time"));
    fireEvent.click(screen.getByRole("button", { name: "Now" }));
    expect(controls.now).toHaveBeenCalledWith("w");
    expect(screen.queryByRole("button", { name: "Now" })).toBeNull();
  });

  it("two held steps give the plan Approve all 2; one held step with a ready card leaves the buttons to the card", () => {
    const held = (id: string, more: Partial<ToolCall> = {}) => call(id, "fetch", "suspended", { awaits: { form: "approve" }, ...more });
    const onApprove = vi.fn();
    const { container, rerender } = render(<ToolOpRow tool={plan(eight, "suspended")} liveSteps={[held("a"), held("b")]} onApprove={onApprove} onReject={vi.fn()} />);
    fireEvent.click(screen.getByRole("button", { name: "Approve all 2" }));
    expect(onApprove).toHaveBeenCalledWith("plan");
    expect(screen.getByRole("button", { name: "Reject all" })).toBeInTheDocument();

    const mail = held("m", { name: "send_email", card: { as: "message", to: "to", body: "body" }, input: { to: "a@x.test", body: "Hi" } });
    rerender(<ToolOpRow tool={plan([{ op: "send_email", call_id: "m" }], "suspended")} liveSteps={[mail]} onApprove={onApprove} onReject={vi.fn()} />);
    expect(container.querySelector(".tovrel-chat-op > .tovrel-chat-tool-actions")).toBeNull();
  });
});

describe("HeldCallEditor", () => {
  it("approves with the whole input and only the edited field replaced; typing it back drops the edit", () => {
    const onApprove = vi.fn();
    const tool = call("m", "send_message", "suspended", {
      awaits: { form: "approve" },
      input: { channel: "#ops", text: "Line one\nLine two", urgent: true },
    });
    render(<HeldCallEditor tool={tool} onApprove={onApprove} />);
    const field = screen.getByRole("textbox", { name: "text" });
    fireEvent.change(field, { target: { value: "Line one\nLine three" } });
    fireEvent.click(screen.getByRole("button", { name: "Approve with edits" }));
    expect(onApprove).toHaveBeenCalledWith("m", { overrideArgs: { channel: "#ops", text: "Line one\nLine three", urgent: true } });

    fireEvent.change(field, { target: { value: "Line one\nLine two" } });
    expect(screen.queryByRole("button", { name: "Approve with edits" })).toBeNull();

    fireEvent.change(field, { target: { value: "changed" } });
    fireEvent.click(screen.getByRole("button", { name: "Undo edits" }));
    expect(screen.getByRole("textbox", { name: "text" })).toHaveValue("Line one\nLine two");
  });
});

describe("QueuedMessageList", () => {
  it("offers only the actions it has, and moves a later message to a picked time", () => {
    vi.useFakeTimers({ now: new Date("2026-03-07T15:00:00Z") });
    const onSendNow = vi.fn();
    const onUnqueue = vi.fn();
    const onReschedule = vi.fn();
    const queued = [
      { id: "q1", content: "Check https://a.example/x", hold: "later" as const, at: "2026-03-08T14:00:00Z", says: "Remind me" },
      { id: "q2", content: "Also this", attachments: 2 },
    ];
    const { container, unmount } = render(
      <QueuedMessageList queued={queued} isStreaming onSendNow={onSendNow} onUnqueue={onUnqueue} onReschedule={onReschedule} />,
    );
    expect(container.querySelector(".tovrel-chat-cu-head")).toHaveTextContent("Coming up · read at the next step");
    expect(container).toHaveTextContent("Remind me");
    fireEvent.click(screen.getAllByRole("button", { name: "Take back" })[1]);
    expect(onUnqueue).toHaveBeenCalledWith("q2");
    fireEvent.click(screen.getAllByRole("button", { name: "Now" })[0]);
    expect(onSendNow).toHaveBeenCalledWith("q1");
    fireEvent.click(screen.getByTitle("Another time"));
    fireEvent.click(screen.getByRole("button", { name: "In 1 hour" }));
    expect(onReschedule).toHaveBeenCalledWith("q1", "1h");
    expect(vi.getTimerCount()).toBe(2);
    unmount();
    expect(vi.getTimerCount()).toBe(0);

    render(<QueuedMessageList queued={[queued[0]]} isStreaming />);
    expect(screen.getByText("Coming up")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Now" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Take back" })).toBeNull();
    expect(screen.queryByTitle("Another time")).toBeNull();
  });

  it("Set appears only for a time ahead and sends it in UTC", () => {
    vi.useFakeTimers({ now: new Date("2026-03-07T15:00:00Z") });
    const onReschedule = vi.fn();
    render(<QueuedMessageList queued={[{ id: "q", content: "x", hold: "later", at: "2026-03-08T14:00:00Z" }]} isStreaming={false} onReschedule={onReschedule} />);
    fireEvent.click(screen.getByTitle("Another time"));
    const input = screen.getByLabelText("Another time");
    fireEvent.change(input, { target: { value: "2020-01-01T10:00" } });
    expect(screen.queryByRole("button", { name: "Set" })).toBeNull();
    fireEvent.change(input, { target: { value: "2030-01-01T10:00" } });
    fireEvent.click(screen.getByRole("button", { name: "Set" }));
    expect(onReschedule).toHaveBeenCalledWith("q", new Date("2030-01-01T10:00").toISOString());
  });
});

describe("MailThreadView", () => {
  const reply = (index: number, more = {}) => ({ from: `P${index} <p${index}@x.test>`, subject: index ? "Re: Lunch" : "Lunch", body: `Note ${index}`, ...more });
  const heads = (container: HTMLElement) => [...container.querySelectorAll(".tovrel-chat-mail-head")].map((head) => head.getAttribute("aria-expanded"));

  it.each([
    ["a thread with a subject keeps the last open", [0, 1, 2, 3].map((i) => reply(i)), "3 earlier", ["true"]],
    ["a thread without a subject keeps the last three open", [0, 1, 2, 3].map((i) => reply(i, { subject: undefined })), "1 earlier", ["true", "true", "true"]],
  ])("%s", (_name, messages, earlier, open) => {
    const { container } = render(<MailThreadView tool={call("r", "read_mail", "completed", { messages })} />);
    expect(heads(container)).toEqual(open);
    fireEvent.click(screen.getByText(earlier));
    expect(heads(container)).toHaveLength(4);
  });

  it("separate messages go newest first by their instants, else as given", () => {
    const dated = ["Tue, 3 Mar 2026 09:00:00 +0000", "Wed, 1 Mar 2026 09:00:00 +0000", "Mon, 9 Mar 2026 09:00:00 +0000", "Fri, 6 Mar 2026 09:00:00 +0000", "Thu, 5 Mar 2026 09:00:00 +0000"];
    const messages = dated.map((date, index) => ({ from: `M${index} <m${index}@x.test>`, subject: `Topic ${index}`, date }));
    const { container, unmount } = render(<MailThreadView tool={call("l", "search_mail", "completed", { messages })} />);
    const senders = (within = container) => [...within.querySelectorAll(".tovrel-chat-mail-from")].map((element) => element.textContent);
    expect(senders()).toEqual(["M2", "M3", "M4"]);
    fireEvent.click(screen.getByText("2 more"));
    expect(senders()).toEqual(["M2", "M3", "M4", "M0", "M1"]);
    unmount();
    const undated = [...messages.slice(0, 4), { ...messages[4], date: undefined }];
    expect(senders(render(<MailThreadView tool={call("l2", "search_mail", "completed", { messages: undated })} />).container)).toEqual(["M0", "M1", "M2"]);
  });

  it("a message without a sender reads as to its recipients; its quote folds behind •••", () => {
    const message = { to: "Ann <ann@x.test>", cc: "bo@x.test", body: "Sounds good.\n\nOn Mon, Ann wrote:\n> Lunch?" };
    const { container } = render(<MailThreadView tool={call("q", "read_mail", "completed", { messages: [message] })} />);
    expect(container.querySelector(".tovrel-chat-mail-from")).toHaveTextContent("To Ann");
    expect(container.querySelector(".tovrel-chat-mail-to")).toHaveTextContent(/^cc bo@x.test$/);
    expect(container).not.toHaveTextContent("Lunch?");
    fireEvent.click(screen.getByRole("button", { name: "Show the quoted mail" }));
    expect(container.querySelector(".tovrel-chat-mail-quote")).toHaveTextContent("> Lunch?");
  });
});
