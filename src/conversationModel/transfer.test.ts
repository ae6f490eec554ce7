import { describe, expect, it } from "vitest";
import type { CardSpec } from "./cardRecord";
import { formatMoney, parseTransferOutput, transferInfoFrom } from "./transfer";

describe("formatMoney", () => {
  it.each<[string, unknown, string | undefined, string]>([
    ["a number in dollars", 250, undefined, "$250.00"],
    ["euros", 250, "EUR", "€250.00"],
    ["yen keep no decimals", 1500, "JPY", "¥1,500"],
    ["a third decimal is kept", 10.005, "USD", "$10.005"],
    ["yen with a half", "1500.5", "JPY", "¥1,500.5"],
    ["a numeric text from its digits", "12345678901234567.125", "USD", "$12,345,678,901,234,567.125"],
    ["a negative amount", "-3.5", "USD", "-$3.50"],
    ["hexadecimal stays text", "0x1F4", "USD", "0x1F4"],
    ["an exponent stays text", "1e3", "USD", "1e3"],
    ["grouped digits stay text", " 1,000 ", "USD", "1,000"],
    ["a word stays text", "about 5", "USD", "about 5"],
    ["an unknown code falls back", 5.125, "EURO", "5.125 EURO"],
    ["an unknown code with two decimals", "5", "EURO", "5.00 EURO"],
    ["not a number or text", null, "USD", ""],
    ["infinity", Infinity, "USD", ""],
    ["a blank code is dollars", 3, " ", "$3.00"],
  ])("%s", (_name, amount, code, text) => {
    expect(formatMoney(amount, code)).toBe(text);
  });
});

describe("parseTransferOutput", () => {
  it("reads the labelled lines, translates the status and names Wise", () => {
    const output = "Transfer created via Wise.\n**To:** Ana Ruiz\n**Send:** 252.10 USD\n**Receive:**\n  250.00 EUR\n**fee:** 2.10 USD\n**Rate:** 1 USD = 0.92 EUR\n**Status:** outgoing_payment_sent";
    expect(parseTransferOutput({ content: output })).toEqual({
      to: "Ana Ruiz",
      send: "252.10 USD",
      receive: "250.00 EUR",
      fee: "2.10 USD",
      rate: "1 USD = 0.92 EUR",
      reference: "",
      status: "Completed",
      site: "Wise",
    });
  });

  it.each<[unknown, string | undefined]>([
    ["**Status:** incoming_payment_waiting", "Approve in Wise app to fund"],
    ["**Status:** funds_converted", "Converted"],
    ["**Status:** processing", "Processing"],
    ["**Status:** on_hold", "on_hold"],
    [{ content: 5 }, undefined],
    [null, undefined],
  ])("status of %j", (output, status) => {
    expect(parseTransferOutput(output).status).toBe(status);
  });
});

describe("transferInfoFrom", () => {
  const card: CardSpec = { as: "pay", to: "recipient" };

  it("an amount to receive alone: both currencies EUR", () => {
    expect(transferInfoFrom(card, { targetAmount: 250, targetCurrency: "EUR" })).toMatchObject({
      receive: "€250.00",
      figure: "€250.00",
      send: "",
      subline: "Recipient receives in EUR",
      recipientAccount: "EUR",
    });
  });

  it("an amount to send: no receive, the currencies as the subline", () => {
    expect(transferInfoFrom(card, { sourceAmount: 100, sourceCurrency: "USD", targetCurrency: "EUR" })).toMatchObject({
      receive: "",
      send: "$100.00",
      figure: "$100.00",
      subline: "USD → EUR",
    });
  });

  it.each<[string, Record<string, unknown>, CardSpec, string]>([
    ["digits only", { recipient: 48213 }, card, "Recipient #48213"],
    ["digits as text", { recipient: "48213" }, card, "Recipient #48213"],
    ["a name", { recipient: "Ana" }, card, "Ana"],
    ["recipientName wins over the value", { recipient: "48213", recipientName: "Ana" }, card, "Ana"],
    ["toText wins over the name", { recipientName: "Ana" }, { ...card, toText: "Ana R." }, "Ana R."],
    ["shown wins over everything", { recipientName: "Ana" }, { ...card, toText: "x", shown: { to: "Ana Ruiz (EUR)" } }, "Ana Ruiz (EUR)"],
    ["no recipient", {}, card, ""],
  ])("recipient: %s", (_name, input, given, to) => {
    expect(transferInfoFrom(given, input).to).toBe(to);
  });

  it.each<[string, string, string]>([
    ["one to one of the same currency is left out", "1 eur = 1.00 EUR", "2 EUR fee"],
    ["any other rate stays", "1 USD = 0.92 EUR", "2 EUR fee · 1 USD = 0.92 EUR"],
    ["one to one of two currencies stays", "1 USD = 1 EUR", "2 EUR fee · 1 USD = 1 EUR"],
  ])("%s", (_name, rate, subline) => {
    expect(transferInfoFrom({ ...card, shown: { fee: "2 EUR", rate } }, { targetAmount: 1 }).subline).toBe(subline);
  });

  it("after the transfer: the reference and the provider's status, the site from the output", () => {
    const info = transferInfoFrom(card, { targetAmount: 250, targetCurrency: "EUR", reference: "Rent" }, "Sent with Wise\n**Status:** outgoing_payment_sent", "pay_out");
    expect(info.settledSubline).toBe("Ref Rent · Completed");
    expect(info.site).toBe("Wise");
  });

  it.each([
    ["wise_create_transfer", "Wise"],
    ["airwallex_pay", "Airwallex"],
    ["bank_pay", ""],
  ])("site of %s", (tool, site) => {
    expect(transferInfoFrom(card, {}, undefined, tool).site).toBe(site);
  });

  it("reads the reference under the card's own key first", () => {
    expect(transferInfoFrom({ ...card, body: "memo" }, { memo: "Invoice 7", reference: "other" }).reference).toBe("Invoice 7");
    expect(transferInfoFrom({ ...card, shown: { reference: "shown" } }, {}).reference).toBe("shown");
  });

  it("shows the fee, rate and arrival before the transfer", () => {
    expect(transferInfoFrom({ ...card, shown: { fee: "1.20 USD", delivery: "today", send: "$101.20", receive: "€92.00" } }, {})).toMatchObject({
      subline: "1.20 USD fee · arrives today",
      figure: "€92.00",
    });
  });
});
