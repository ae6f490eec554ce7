import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import { applyAnswer } from "../conversationModel/transcript";
import type { CardActionSet, UploadFunction } from "../conversationModel/cardKinds";
import type { CardSpec } from "../conversationModel/cardRecord";
import { HandoffCard } from "./HandoffCard";
import { handoffOutcome, handoffPhase } from "./handoff";

const apps = [
  { id: "sms", label: "Messages", url: "sms:{phone:phone}?body={text}" },
  { id: "wa", label: "WhatsApp", url: "whatsapp://send?phone={phone:digits}&text={text}" },
  { id: "bad", label: "Files", url: "ftp://x/{text}" },
];
const baseCard: CardSpec = { as: "message", to: "phone", body: "text", sentBy: "sender", via: "app", apps };
const input = { phone: "+1 555 0100", text: "See you at 6", sender: "", app: "" };
const call = (fields: Partial<ToolCall> = {}, card: CardSpec = {}): ToolCall => ({
  id: "h1",
  name: "hand_off",
  input,
  status: "suspended",
  awaits: { form: "handoff" },
  ...fields,
  card: { ...baseCard, ...card },
});
const actions = () => ({
  answer: vi.fn<NonNullable<CardActionSet["answer"]>>(),
  reject: vi.fn<NonNullable<CardActionSet["reject"]>>(),
});

/** The card as the conversation keeps it: every answer is applied the way the engine does. */
function Harness({ start, given, upload }: { start: ToolCall; given: ReturnType<typeof actions>; upload?: UploadFunction }) {
  return <HandoffCard call={start} actions={given} upload={upload} />;
}
function live(start: ToolCall, upload?: UploadFunction) {
  const given = actions();
  let now = start;
  const view = render(<Harness start={now} given={given} upload={upload} />);
  given.answer.mockImplementation((_id, answer) => {
    now = applyAnswer(now, answer as never);
    view.rerender(<Harness start={now} given={given} upload={upload} />);
  });
  return { given, current: () => now, view };
}

/** Links handed to a native shell, as the host's script handler receives them. */
function nativeOpen() {
  const postMessage = vi.fn();
  (window as { webkit?: unknown }).webkit = { messageHandlers: { tovrel: { postMessage } } };
  return { calledWith: (url: string) => expect(postMessage).toHaveBeenCalledWith({ action: "openLink", url }) };
}

const tick = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });

let clipboard: ReturnType<typeof vi.fn>;
beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: true });
  clipboard = vi.fn().mockResolvedValue(undefined);
  Object.defineProperty(navigator, "clipboard", { value: { writeText: clipboard }, configurable: true });
});
afterEach(() => {
  delete (window as { webkit?: unknown }).webkit;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("handoffPhase and handoffOutcome", () => {
  it.each<[string, Partial<ToolCall>, string]>([
    ["suspended for the handoff", {}, "handoff"],
    ["suspended for the reply", { awaits: { form: "reply" } }, "reply"],
    ["running", { status: "running" }, "handoff"],
    ["completed", { status: "completed" }, "done"],
    ["rejected", { status: "rejected" }, "done"],
    ["failed", { status: "failed" }, "done"],
  ])("%s → %s", (_name, fields, phase) => {
    expect(handoffPhase(call(fields))).toBe(phase);
  });

  it.each<[string, Partial<ToolCall>, CardSpec, string, string]>([
    ["rejected", { status: "rejected" }, {}, "Not sent", "quiet"],
    ["completed without a sent text", { status: "completed", output: "done" }, {}, "Not sent", "quiet"],
    ["a text reply", { status: "completed", output: { sent: "x", reply: "ok" } }, {}, "Replied", "done"],
    ["a picture only", { status: "completed", output: { sent: "x", reply: "", files: [{ url: "https://f/1.png" }] } }, {}, "Replied", "done"],
    ["timed out", { status: "completed", output: { sent: "x", reply: null, timed_out: true } }, { waitsForReply: true }, "No reply", "quiet"],
    ["no reply needed", { status: "completed", output: { sent: "x", reply: null } }, { waitsForReply: true }, "No reply needed", "quiet"],
    ["sent, not waiting", { status: "completed", output: { sent: "x", reply: null } }, {}, "Sent", "quiet"],
  ])("done card: %s", (_name, fields, card, chip, tone) => {
    expect(handoffOutcome(call(fields, card))).toMatchObject({ chip, tone });
  });

  it("loads only web addresses as reply pictures, and marks an edited sent text", () => {
    const outcome = handoffOutcome(
      call({
        status: "completed",
        output: { sent: "See you at 7 ", reply: "", files: [{ url: "javascript:alert(1)" }, { url: "https://f/2.png", name: "2.png" }, "x"] },
      }),
    );
    expect(outcome.files).toEqual([{ url: "https://f/2.png", name: "2.png" }]);
    expect(outcome.edited).toBe(true);
    expect(outcome.replied).toBe(true);
  });
});

describe("sending a handoff", () => {
  it("Copy answers {sent} 700 ms later and a card that waits turns into the reply card", () => {
    const { given, current } = live(call({}, { waitsForReply: true, via: undefined }));
    expect(screen.getByText("Tap to edit")).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText("Message"), { target: { value: "See you at 7" } });
    expect(screen.getByText(/Edited ·/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    expect(clipboard).toHaveBeenCalledWith("See you at 7");
    expect(screen.getByRole("button", { name: "Copied" })).toBeInTheDocument();
    tick(699);
    expect(given.answer).not.toHaveBeenCalled();
    tick(1);
    expect(given.answer).toHaveBeenCalledExactlyOnceWith("h1", { sent: "See you at 7" });
    expect(current().awaits).toEqual({ form: "reply" });
    expect(screen.getByText("Sent", { selector: ".tovrel-chat-draft-chip" })).toHaveClass("is-done");
    expect(screen.getByText(/Waiting for/)).toHaveTextContent("Waiting for +1 555 0100's reply");
    expect(screen.getByText("edited")).toBeInTheDocument();
  });

  it("a copy that fails still answers, and a decline during the wait drops the pending answer", () => {
    clipboard.mockRejectedValue(new Error("denied"));
    const first = live(call({}, { via: undefined }));
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    tick(700);
    expect(first.given.answer).toHaveBeenCalledTimes(1);
    expect(first.current().status).toBe("completed");
    expect(screen.getByText("Sent", { selector: ".tovrel-chat-draft-chip" })).toHaveClass("is-quiet");
    first.view.unmount();

    const second = live(call({}, { via: undefined }));
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.click(screen.getByRole("button", { name: "Don't send" }));
    tick(2_000);
    expect(second.given.reject).toHaveBeenCalledExactlyOnceWith("h1");
    expect(second.given.answer).not.toHaveBeenCalled();
  });

  it("the answer after a copy survives the card going away", () => {
    const given = actions();
    const view = render(<HandoffCard call={call({}, { via: undefined })} actions={given} />);
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    view.unmount();
    tick(700);
    expect(given.answer).toHaveBeenCalledExactlyOnceWith("h1", { sent: "See you at 6" });
  });

  it("the via app opens its filled link and answers at once; a template with no allowed scheme does nothing", () => {
    const open = nativeOpen();
    const given = actions();
    render(<HandoffCard call={call({ input: { ...input, app: "sms" } })} actions={given} />);
    expect(screen.getByText("via Messages")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.click(screen.getByRole("button", { name: "Files" }));
    expect(given.answer).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Messages" }));
    open.calledWith("sms:+15550100?body=See%20you%20at%206");
    expect(given.answer).toHaveBeenCalledExactlyOnceWith("h1", { sent: "See you at 6" });
    fireEvent.click(screen.getByRole("button", { name: "Copy" }));
    tick(700);
    expect(given.answer).toHaveBeenCalledTimes(1);
  });

  it("a recipient address in a phone template still opens the bare scheme", () => {
    const open = nativeOpen();
    const given = actions();
    const app = { id: "sms", label: "Messages", url: "sms:{phone:phone}" };
    render(<HandoffCard call={call({ input: { ...input, phone: "ana@x.io", app: "sms" } }, { apps: [app] })} actions={given} />);
    fireEvent.click(screen.getByRole("button", { name: "Messages" }));
    open.calledWith("sms:");
    expect(given.answer).toHaveBeenCalledTimes(1);
  });

  it("'Sent, no reply needed' completes a card that waits, and the card then reads 'No reply needed'", () => {
    const { given, current } = live(call({}, { waitsForReply: true }));
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    fireEvent.click(screen.getByRole("button", { name: "Sent, no reply needed" }));
    expect(given.answer).toHaveBeenCalledWith("h1", { sent: "See you at 6", reply: null });
    expect(current().status).toBe("completed");
    expect(screen.getByText("No reply needed")).toBeInTheDocument();
  });

  it("offers 'Sent, no reply needed' only when the card waits for a reply", () => {
    render(<HandoffCard call={call()} actions={actions()} />);
    fireEvent.click(screen.getByRole("button", { name: "More" }));
    expect(screen.getByRole("button", { name: "More" })).toHaveAttribute("aria-expanded", "true");
    expect(screen.queryByRole("button", { name: "Sent, no reply needed" })).toBeNull();
    expect(screen.getByRole("button", { name: "WhatsApp" })).toBeInTheDocument();
  });

  it("shows someone else's handoff with their names and no buttons", () => {
    render(<HandoffCard call={call({ waitingOn: { you: false, who: ["Ana", "Ben"] } })} actions={actions()} />);
    expect(screen.getByText("Message to", { exact: false })).toHaveTextContent("Message to +1 555 0100 · Ana, Ben sends it");
    expect(screen.getByText("Waiting on Ana, Ben to send it")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("bringing back the reply", () => {
  const replyCall = () => call({ awaits: { form: "reply" }, input: { ...input, sent: "See you at 6!" } }, { waitsForReply: true });

  it("a screenshot alone enables 'Send to agent' once uploaded; a failed one is left out", async () => {
    let finish!: (value: { url: string; name: string; size: number }) => void;
    const upload = vi
      .fn<UploadFunction>()
      .mockImplementationOnce(() => new Promise((resolve) => (finish = resolve)))
      .mockRejectedValueOnce(new Error("no"));
    const created = vi.fn(() => "blob:local");
    const revoked = vi.fn();
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const { given, view } = live(replyCall(), upload);
    fireEvent.click(screen.getByRole("button", { name: "Paste reply" }));
    const area = screen.getByPlaceholderText("Paste what they said, or a screenshot");
    expect(area).toHaveFocus();
    const shot = new File(["png"], "shot.png", { type: "image/png" });
    const paste = fireEvent.paste(area, { clipboardData: { files: [shot] } });
    expect(paste).toBe(false);
    const send = screen.getByRole("button", { name: "Send to agent" });
    expect(send).toBeDisabled();
    await act(async () => {
      finish({ url: "https://files/1", name: "shot.png", size: 3 });
      await Promise.resolve();
    });
    expect(send).toBeEnabled();
    fireEvent.change(screen.getByLabelText("Screenshots"), { target: { files: [new File(["x"], "b.jpg", { type: "image/jpeg" })] } });
    await act(() => Promise.resolve());
    expect(screen.getByAltText("b.jpg")).toHaveAttribute("data-state", "failed");
    fireEvent.click(send);
    expect(given.answer).toHaveBeenCalledExactlyOnceWith("h1", {
      reply: "",
      files: [{ url: "https://files/1", name: "shot.png", size: 3, mimeType: "image/png" }],
    });
    expect(screen.getByText("Replied")).toBeInTheDocument();
    view.unmount();
    expect(revoked).toHaveBeenCalledTimes(2);
  });

  it("without an upload only text can be pasted; 'Copy again' shows its check for 1,200 ms", () => {
    const given = actions();
    render(<HandoffCard call={replyCall()} actions={given} />);
    fireEvent.click(screen.getByRole("button", { name: "Copy again" }));
    expect(clipboard).toHaveBeenCalledWith("See you at 6!");
    // The check is one stroke; the copy symbol is drawn with two overlapping pages.
    const drawing = () => screen.getByRole("button", { name: "Copy again" }).querySelector("svg")?.innerHTML ?? "";
    expect(drawing()).not.toContain("<rect");
    tick(1_200);
    expect(drawing()).toContain("<rect");
    fireEvent.click(screen.getByRole("button", { name: "Paste reply" }));
    expect(screen.getByPlaceholderText("Paste what they said")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Add a screenshot" })).toBeNull();
    fireEvent.change(screen.getByPlaceholderText("Paste what they said"), { target: { value: "  Sure  " } });
    fireEvent.click(screen.getByRole("button", { name: "Send to agent" }));
    expect(given.answer).toHaveBeenCalledWith("h1", { reply: "Sure", files: [] });
  });

  it("'No reply needed' answers {reply: null}; someone else's reply phase has no answer buttons", () => {
    const given = actions();
    const view = render(<HandoffCard call={replyCall()} actions={given} />);
    fireEvent.click(screen.getByRole("button", { name: "No reply needed" }));
    fireEvent.click(screen.getByRole("button", { name: "No reply needed" }));
    expect(given.answer).toHaveBeenCalledExactlyOnceWith("h1", { reply: null });
    view.rerender(<HandoffCard call={{ ...replyCall(), waitingOn: { you: false, who: ["Ana"] } }} actions={given} />);
    expect(screen.queryByRole("button", { name: "Paste reply" })).toBeNull();
  });

  it("the done card shows the reply with its pictures under the recipient's name", () => {
    render(
      <HandoffCard
        call={call({ status: "completed", output: { sent: "See you at 6", reply: "OK!", files: [{ url: "https://f/a.png", name: "a.png" }] } })}
        actions={actions()}
      />,
    );
    expect(screen.getByText("+1 555 0100 replied").parentElement).toHaveTextContent("OK!");
    expect(screen.getByAltText("a.png")).toHaveAttribute("src", "https://f/a.png");
    expect(screen.queryByText("edited")).toBeNull();
  });
});
