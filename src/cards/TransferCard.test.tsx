import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { ToolCall } from "../conversationModel/records";
import type { CardActionSet } from "../conversationModel/cardKinds";
import { PayCard, PlannedTransferCard } from "./TransferCard";

const input = { recipient: "Ana Ruiz", targetAmount: 250, targetCurrency: "EUR", sourceCurrency: "USD", reference: "Rent May", note: "monthly", accountId: "acc_1" };
const card = { as: "pay", to: "recipient", shown: { send: "$272.40", fee: "1.40 USD", rate: "1 USD = 0.92 EUR", site: "Wise" } };
const call = (fields: Partial<ToolCall> = {}): ToolCall => ({
  id: "t1",
  name: "wise_send",
  title: "Send money",
  input,
  status: "suspended",
  awaits: { form: "approve" },
  card,
  ...fields,
});
const live = () => ({ approve: vi.fn<NonNullable<CardActionSet["approve"]>>(), reject: vi.fn<NonNullable<CardActionSet["reject"]>>() });
const chip = () => document.querySelector(".tovrel-chat-draft-chip");

describe("the transfer sheet", () => {
  it("shows the summary, and approves once with the edited reference", async () => {
    const actions = live();
    render(<PayCard call={call()} actions={actions} />);
    expect(screen.getByText("To").parentElement).toHaveTextContent("To Ana Ruiz · EURWise");
    expect(screen.getByText("€250.00")).toBeInTheDocument();
    expect(screen.getByText("You send $272.40")).toBeInTheDocument();
    expect(screen.getByText("1.40 USD fee · 1 USD = 0.92 EUR")).toBeInTheDocument();
    const ref = screen.getByPlaceholderText("Add a reference");
    await userEvent.type(ref, "!");
    await userEvent.click(screen.getByRole("button", { name: "Undo" }));
    expect(ref).toHaveValue("Rent May");
    await userEvent.type(ref, " 2026");
    const send = screen.getByRole("button", { name: "Send €250.00" });
    fireEvent.click(send);
    fireEvent.click(send);
    expect(actions.approve).toHaveBeenCalledExactlyOnceWith("t1", { overrideArgs: { ...input, reference: "Rent May 2026" } });
    expect(screen.getByRole("button", { name: "Don't send" })).toBeDisabled();
  });

  it("typing the reference back approves without overrideArgs; the card's body key takes the edit", async () => {
    const actions = live();
    const own = call({ input: { ...input, memo: "Inv 7" }, card: { ...card, body: "memo" } });
    render(<PayCard call={own} actions={actions} />);
    const ref = screen.getByPlaceholderText("Add a reference");
    expect(ref).toHaveValue("Inv 7");
    await userEvent.type(ref, "x{Backspace}");
    expect(screen.queryByText(/Edited ·/)).toBeNull();
    await userEvent.type(ref, "1");
    await userEvent.click(screen.getByRole("button", { name: "Approve always…" }));
    await userEvent.click(screen.getAllByRole("menuitem")[0]);
    expect(actions.approve).toHaveBeenCalledWith("t1", { overrideArgs: { ...input, memo: "Inv 71" }, always: { scope: "job" } });
  });

  it("without a figure the button creates the transfer, and details list only the other arguments", async () => {
    render(<PayCard call={call({ input: { recipient: "42", note: "monthly", accountId: "a", empty: "" }, card: { as: "pay", to: "recipient" } })} actions={live()} />);
    expect(screen.getByText("To").parentElement).toHaveTextContent("To Recipient #42 · USD");
    expect(screen.getByRole("button", { name: "Create transfer" })).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Details" }));
    expect(screen.getByRole("button", { name: "Details" })).toHaveAttribute("aria-expanded", "true");
    expect(screen.getByText("Note").parentElement).toHaveTextContent("Notemonthly");
    expect(screen.queryByText("Account id")).toBeNull();
    expect(screen.queryByText("Empty")).toBeNull();
  });

  it("the held sheet shows the reference read-only and waits", () => {
    render(<PayCard call={call()} actions={{}} />);
    expect(screen.getByText("Rent May").tagName).toBe("B");
    expect(screen.getByText("Waiting for approval")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /Send/ })).toBeNull();
  });
});

describe("the settled transfer", () => {
  it.each<[string, Partial<ToolCall>, string, string | null]>([
    ["completed", { status: "completed", output: "**Status:** outgoing_payment_sent" }, "Sent", "is-done"],
    ["rejected", { status: "rejected" }, "Not sent", "is-quiet"],
    ["failed", { status: "failed", error: "Error: insufficient funds\nstack" }, "Not sent", "is-failed"],
    ["running after an edit", { status: "running", edited: true }, "Sending", null],
    ["running", { status: "running" }, "To send", null],
  ])("%s", (_name, fields, text, tone) => {
    render(<PayCard call={call(fields)} actions={live()} />);
    expect(chip()).toHaveTextContent(text);
    if (tone) expect(chip()).toHaveClass(tone);
  });

  it("reads the provider's status, the failure's first line and the sending line", () => {
    const view = render(<PayCard call={call({ status: "completed", output: { content: "**Status:** outgoing_payment_sent" } })} actions={live()} />);
    expect(screen.getByText(/· Completed$/)).toHaveTextContent("1.40 USD fee · 1 USD = 0.92 EUR · Ref Rent May · Completed");
    expect(screen.getByText("Sent $272.40")).toBeInTheDocument();
    view.rerender(<PayCard call={call({ status: "failed", error: "Error: insufficient funds\nstack" })} actions={live()} />);
    expect(screen.getByText("Error: insufficient funds")).toBeInTheDocument();
    view.rerender(<PayCard call={call({ status: "running", edited: true })} actions={live()} />);
    expect(screen.getByText("Sending transfer")).toBeInTheDocument();
    expect(screen.getByText("edited")).toBeInTheDocument();
  });

  it("names no recipient as 'Transfer' alone", () => {
    render(<PayCard call={call({ status: "completed", input: { targetAmount: 5 }, card: { as: "pay", shown: { send: "$5" } } })} actions={live()} />);
    expect(document.querySelector(".tovrel-chat-draft-recipient")).toHaveTextContent(/^Transfer$/);
  });
});

describe("PlannedTransferCard", () => {
  it("shows placeholders for values the plan fills in", () => {
    render(
      <PlannedTransferCard
        card={{ as: "pay", to: "recipient" }}
        input={{ recipient: "Ana", targetAmount: "${quote.amount}", targetCurrency: "EUR", reference: "Rent" }}
        title="Pay rent"
        outcome="next"
      />,
    );
    expect(screen.getByText("⟨amount⟩")).toBeInTheDocument();
    expect(screen.getByText("Up next")).toBeInTheDocument();
    expect(screen.getByText("Reference").parentElement).toHaveTextContent("Reference Rent");
  });
});

describe("PressToPayCard", () => {
  const press = (fields: Partial<ToolCall> = {}): ToolCall => ({
    id: "p1",
    name: "browser_press",
    input: { label: "Place order", what: "Buying the blue mug", amount: "$18" },
    status: "suspended",
    awaits: { form: "approve" },
    card: { as: "pay", to: "x", shown: { total: "$19.99", says: "Pay now", site: "mugs.example" } },
    ...fields,
  });

  it("shows the page's total and words, and pays once", () => {
    const actions = live();
    render(<PayCard call={press()} actions={actions} />);
    expect(screen.getByText("$19.99")).toBeInTheDocument();
    expect(screen.getByText("Total on the page")).toBeInTheDocument();
    expect(screen.getByText("Presses “Pay now”")).toBeInTheDocument();
    expect(screen.getByText("mugs.example")).toBeInTheDocument();
    const pay = screen.getByRole("button", { name: "Pay $19.99" });
    fireEvent.click(pay);
    fireEvent.click(screen.getByRole("button", { name: "Don't pay" }));
    expect(actions.approve).toHaveBeenCalledExactlyOnceWith("p1", {});
    expect(actions.reject).not.toHaveBeenCalled();
  });

  it.each<[string, Partial<ToolCall>, string, string]>([
    ["no shown values", { card: { as: "pay" } }, "$18", "The agent's figure. Couldn't read the page."],
    ["shown without a total", { card: { as: "pay", shown: { site: "x" } } }, "$18", "The agent's figure. The page shows no total."],
    ["settled", { status: "completed" }, "$19.99", "Total on the page when you were asked"],
  ])("figure and source: %s", (_name, fields, figure, source) => {
    render(<PayCard call={press(fields)} actions={live()} />);
    expect(screen.getByText(figure)).toBeInTheDocument();
    expect(screen.getByText(source)).toBeInTheDocument();
  });

  it.each<[ToolCall["status"], string]>([
    ["completed", "Pressed"],
    ["failed", "Not pressed"],
    ["rejected", "Not paid"],
    ["running", "Pressing"],
    ["suspended", "To pay"],
  ])("chip when %s", (status, text) => {
    render(<PayCard call={press({ status })} actions={live()} />);
    expect(chip()).toHaveTextContent(text);
  });

  it("has no foot without approve, and says the label when the page gave no words", () => {
    render(<PayCard call={press({ card: { as: "pay" } })} actions={{}} />);
    expect(screen.queryByRole("button")).toBeNull();
    expect(screen.getByText("Presses “Place order”")).toBeInTheDocument();
  });
});

describe("the pay kind", () => {
  it("draws transfers and presses, but never a refused page", async () => {
    const { hasCard } = await import("../conversationModel/cardKinds");
    expect(hasCard(call())).toBe(true);
    expect(hasCard(call({ card: { ...card, shown: { ...card.shown, refused: "blocked" } } }))).toBe(false);
  });

  it("gives finished transfers and statements their result faces", async () => {
    const { resultFace } = await import("../conversationModel/faces");
    const label = () => "";
    expect(resultFace(call({ status: "completed" }), label)?.caption).toBe("€250.00 to Ana Ruiz");
    const query: ToolCall = { id: "q", name: "postgres_run", input: { sql: "DELETE FROM logs WHERE old" }, status: "completed", output: { rowCount: 3 }, card: { as: "query" } };
    expect(resultFace(query, label)).toMatchObject({ caption: "Deleted logs", badge: "Deleted" });
  });
});
