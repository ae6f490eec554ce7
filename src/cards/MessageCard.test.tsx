import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import type { CardActionSet } from "../conversationModel/cardKinds";
import { MessageCard, PlannedMessageCard } from "./MessageCard";

const input = { to: ['"Ana Ruiz" <ana@x.io>', "ben@x.io"], subject: "Plan", body: "Hi Ana", urgent: false, priority: "high" };
const card = { as: "message", to: "to", subject: "subject", body: "body", choice: { field: "urgent", on: "Urgent", off: "Normal" } };
const call = (fields: Partial<ToolCall> = {}): ToolCall => ({
  id: "m1",
  name: "send_mail",
  title: "Send mail",
  input,
  status: "suspended",
  awaits: { form: "approve" },
  card,
  ...fields,
});
const live = () => ({ approve: vi.fn<NonNullable<CardActionSet["approve"]>>(), reject: vi.fn<NonNullable<CardActionSet["reject"]>>() });

describe("MessageCard sheet", () => {
  it("shows recipients split into names and addresses, the subject as a line and the body as a block", () => {
    render(<MessageCard call={call()} actions={live()} />);
    expect(screen.getByText("To").parentElement).toHaveTextContent("To Ana Ruiz ana@x.io, ben@x.io");
    expect(screen.getByLabelText("Subject")).toHaveClass("is-line");
    expect(screen.getByLabelText("Body")).not.toHaveClass("is-line");
  });

  it("typing back to the text drops the edit, Undo renews the editors, and one click sends once", async () => {
    const actions = live();
    render(<MessageCard call={call()} actions={actions} />);
    const body = screen.getByLabelText("Body");
    await userEvent.type(body, "!");
    expect(screen.getByText(/Edited ·/)).toBeInTheDocument();
    await userEvent.type(body, "{Backspace}");
    expect(screen.queryByText(/Edited ·/)).toBeNull();
    await userEvent.type(body, " there");
    await userEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(screen.getByLabelText("Body")).toHaveValue("Hi Ana");
    await userEvent.type(screen.getByLabelText("Subject"), "s");
    const send = screen.getByRole("button", { name: "Send" });
    fireEvent.click(send);
    fireEvent.click(send);
    expect(actions.approve).toHaveBeenCalledTimes(1);
    expect(actions.approve).toHaveBeenCalledWith("m1", { overrideArgs: { ...input, subject: "Plans" } });
  });

  it.each([
    ["unchanged", false, {}],
    ["the choice flipped alone", true, { overrideArgs: { ...input, urgent: true } }],
  ])("%s", async (_name, flip, expected) => {
    const actions = live();
    render(<MessageCard call={call()} actions={actions} />);
    if (flip) await userEvent.click(screen.getByRole("radio", { name: "Urgent" }));
    await userEvent.click(screen.getByRole("button", { name: "Send" }));
    expect(actions.approve).toHaveBeenCalledWith("m1", expected);
  });

  it("a saving card says so, and its decline rejects once", async () => {
    const actions = live();
    render(<MessageCard call={call({ card: { ...card, saves: true } })} actions={actions} />);
    expect(screen.getByText("Saves as a draft")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Don't save" }));
    expect(screen.getByRole("button", { name: "Don't save" })).toBeDisabled();
    expect(actions.reject).toHaveBeenCalledWith("m1");
  });

  it("without approve it is held and read-only, with the other arguments in Details", async () => {
    render(<MessageCard call={call()} actions={{}} />);
    expect(screen.getByText("Waiting for approval")).toBeInTheDocument();
    expect(screen.queryByRole("textbox")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Details" }));
    expect(screen.getByText("Priority").parentElement).toHaveTextContent("Priorityhigh");
    expect(screen.queryByText("Urgent")).toBeNull();
  });
});

describe("MessageCard settled", () => {
  it.each([
    [{ status: "completed" }, {}, "Sent"],
    [{ status: "completed" }, { saves: true }, "Draft saved"],
    [{ status: "rejected" }, {}, "Not sent"],
    [{ status: "failed", error: "Mailbox full\nat line 2" }, {}, "Not sent"],
    [{ status: "running" }, { saves: true }, "Saving"],
    [{ status: "running", edited: true }, {}, "Sending"],
  ] as [Partial<ToolCall>, object, string][])("%j with %j reads %s", (fields, extra, chip) => {
    const { container } = render(<MessageCard call={call({ ...fields, card: { ...card, ...extra } })} actions={live()} />);
    expect(container.querySelector(".tovrel-chat-draft-chip")).toHaveTextContent(chip);
    if (fields.error) expect(screen.getByText("Mailbox full")).toBeInTheDocument();
  });

  it("offers Open only for a completed call whose preview has an address", () => {
    const preview = { assetRef: { url: "https://mail.example/m/1" } };
    const { rerender } = render(<MessageCard call={call({ status: "completed", preview })} actions={live()} />);
    expect(screen.getByRole("button", { name: /Open/ })).toBeInTheDocument();
    rerender(<MessageCard call={call({ status: "completed" })} actions={live()} />);
    expect(screen.queryByRole("button", { name: /Open/ })).toBeNull();
  });

  it("a card whose only text is the subject shows it as a block", () => {
    render(<PlannedMessageCard card={{ as: "message", to: "to", subject: "subject" }} input={{ to: "ana@x.io", subject: "Hello" }} title="Send mail" outcome="next" />);
    expect(screen.getByText("Hello")).toHaveClass("tovrel-chat-draft-block");
    expect(screen.getByText("Up next")).toBeInTheDocument();
  });
});

describe("the message kind", () => {
  it("draws a message as its card, and a handoff (sent by someone) not as a message to approve", async () => {
    const { renderCard } = await import("./cardViews");
    const { rerender } = render(<>{renderCard(call(), live())}</>);
    expect(screen.getByRole("button", { name: "Send" })).toBeInTheDocument();
    rerender(<>{renderCard(call({ card: { ...card, sentBy: "Ana" } }), live())}</>);
    expect(screen.queryByRole("button", { name: "Send" })).toBeNull();
  });
});
