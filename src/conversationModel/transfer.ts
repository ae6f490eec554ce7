// Reading a money transfer: who receives how much, at what fee and rate, with which reference, from
// the agent's arguments, what the service read from the provider, and the provider's own answer.
import type { ToolCall } from "./records";
import { cardOf, trimmedText, valueText, type CardSpec } from "./cardRecord";

export type TransferInfo = {
  to: string;
  recipientAccount: string;
  figure: string;
  send: string;
  receive: string;
  fee: string;
  rate: string;
  delivery: string;
  reference: string;
  site: string;
  status: string;
  subline: string;
  settledSubline: string;
};

export type ParsedTransfer = Partial<Record<"to" | "send" | "receive" | "fee" | "rate" | "reference" | "status" | "site", string>>;

/** Only a plain decimal is an amount: hexadecimal, exponents and grouped digits are shown as written. */
const PLAIN_DECIMAL = /^-?(?:\d+(?:\.\d*)?|\.\d+)$/;

function decimalText(amount: unknown): string | undefined {
  if (typeof amount === "number") {
    if (!Number.isFinite(amount)) return undefined;
    return amount.toLocaleString("en-US", { useGrouping: false, maximumFractionDigits: 20 });
  }
  if (typeof amount !== "string") return undefined;
  const text = amount.trim();
  return PLAIN_DECIMAL.test(text) ? text : undefined;
}

const decimalsOf = (digits: string): number => (digits.includes(".") ? digits.length - digits.indexOf(".") - 1 : 0);

/**
 * An amount in a currency, formatted from its own digits: the currency's usual decimals, and
 * more where the amount has them, so nothing the person approves is rounded away.
 */
export function formatMoney(amount: unknown, currency = "USD"): string {
  const digits = decimalText(amount);
  if (digits === undefined) return typeof amount === "string" ? amount.trim() : "";
  const code = currency.trim() || "USD";
  const places = Math.min(decimalsOf(digits), 100);
  try {
    const usual = new Intl.NumberFormat("en-US", { style: "currency", currency: code }).resolvedOptions().maximumFractionDigits ?? 2;
    const format = new Intl.NumberFormat("en-US", {
      style: "currency",
      currency: code,
      minimumFractionDigits: usual,
      maximumFractionDigits: Math.max(usual, places),
    });
    return format.format(digits as unknown as number);
  } catch {
    const [whole, fraction = ""] = digits.replace(/^(-?)\./, "$10.").split(".");
    return `${whole}.${fraction.padEnd(2, "0")} ${code}`.trim();
  }
}

const OUTPUT_LABELS: [key: keyof ParsedTransfer, label: string][] = [
  ["to", "To"],
  ["send", "Send"],
  ["receive", "Receive"],
  ["fee", "Fee"],
  ["rate", "Rate"],
  ["reference", "Reference"],
  ["status", "Status"],
];

const STATUS_WORDS: Record<string, string> = {
  incoming_payment_waiting: "Approve in Wise app to fund",
  outgoing_payment_sent: "Completed",
  funds_converted: "Converted",
  processing: "Processing",
};

function outputText(output: unknown): string {
  if (typeof output === "string") return output;
  const content = output && typeof output === "object" ? (output as { content?: unknown }).content : undefined;
  return typeof content === "string" ? content : "";
}

export function parseTransferOutput(output: unknown): ParsedTransfer {
  const text = outputText(output);
  if (!text) return {};
  const parsed: ParsedTransfer = {};
  for (const [key, label] of OUTPUT_LABELS) {
    const found = new RegExp(`\\*\\*${label}:\\*\\*\\s*([^\\n]*)`, "i").exec(text);
    parsed[key] = found ? found[1].trim() : "";
  }
  parsed.status = STATUS_WORDS[parsed.status ?? ""] ?? parsed.status;
  parsed.site = text.includes("Wise") ? "Wise" : "";
  return parsed;
}

const firstOf = (...values: (string | undefined)[]): string => values.find((value) => value) ?? "";
const isSet = (value: unknown): boolean => value !== undefined && value !== null;

/** "1 EUR = 1 EUR" says nothing. */
function isUnitRate(rate: string): boolean {
  const found = /^\s*1\s*([A-Za-z]{3})\s*=\s*1(?:\.0*)?\s*([A-Za-z]{3})\s*$/.exec(rate);
  return Boolean(found && found[1].toUpperCase() === found[2].toUpperCase());
}

export const referenceKey = (card: CardSpec | undefined): string => (typeof card?.body === "string" ? card.body : "reference");

export function transferInfoFrom(card: CardSpec | undefined, input: Record<string, unknown>, output?: unknown, toolName = ""): TransferInfo {
  const read = (key: string) => trimmedText(input[key]);
  const shown = card?.shown ?? {};
  const seen = (key: keyof typeof shown) => trimmedText(shown[key]);
  const parsed = parseTransferOutput(output);

  const sourceCurrency = firstOf(read("sourceCurrency"), read("transferCurrency"), read("targetCurrency"), "USD");
  const targetCurrency = firstOf(read("targetCurrency"), read("transferCurrency"), sourceCurrency);
  const targetAmount = isSet(input.targetAmount) ? input.targetAmount : input.transferAmount;
  const receive = firstOf(seen("receive"), seen("total"), parsed.receive, formatMoney(targetAmount, targetCurrency));
  const send = firstOf(seen("send"), parsed.send, formatMoney(input.sourceAmount, sourceCurrency));
  const fee = firstOf(seen("fee"), parsed.fee);
  const rate = firstOf(seen("rate"), parsed.rate);
  const delivery = seen("delivery");
  const reference = firstOf(read(referenceKey(card)), read("reference"), seen("reference"), parsed.reference);

  const toKey = card?.to;
  const raw = toKey ? input[toKey] : undefined;
  const recipient = toKey ? valueText(input, toKey) || (typeof raw === "number" ? String(raw) : "") : "";
  const onlyDigits = /^\d+$/.test(recipient);
  const to = firstOf(
    seen("to"),
    trimmedText(card?.toText),
    parsed.to,
    read("recipientName"),
    recipient && !onlyDigits ? recipient : "",
    recipient ? `Recipient #${recipient}` : "",
  );
  const recipientAccount = seen("recipientAccount") || (seen("to") ? "" : targetCurrency);
  const site = firstOf(seen("site"), parsed.site, toolName.startsWith("wise_") ? "Wise" : toolName.startsWith("airwallex_") ? "Airwallex" : "");
  const shownRate = rate && !isUnitRate(rate) ? rate : "";

  const costs = [fee && `${fee} fee`, shownRate];
  const before = [...costs, delivery && `arrives ${delivery}`].filter(Boolean).join(" · ");
  let subline = before;
  if (!subline) {
    if (sourceCurrency !== targetCurrency) subline = `${sourceCurrency} → ${targetCurrency}`;
    else if (receive) subline = `Recipient receives in ${targetCurrency}`;
  }
  const status = parsed.status ?? "";
  const settledSubline = [...costs, reference && `Ref ${reference}`, status].filter(Boolean).join(" · ") || subline;

  return { to, recipientAccount, figure: receive || send, send, receive, fee, rate, delivery, reference, site, status, subline, settledSubline };
}

export const transferInfo = (call: ToolCall): TransferInfo => transferInfoFrom(cardOf(call), call.input ?? {}, call.output, call.name);
