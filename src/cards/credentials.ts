// Credential requests: the forms an agent's request becomes, where the card may send what a person
// types, and the one line a settled request leaves in the conversation.
import type { ToolCall } from "../conversationModel/records";
import { isPlainRecord } from "../lib/records";

export type CredentialField = {
  key: string;
  label: string;
  hidden: boolean;
  required: boolean;
  autocomplete?: string;
  placeholder?: string;
};

export type Audience = "mine" | "shared";

export type CredentialForm = {
  kind: "card" | "form" | "account" | "secret";
  title: string;
  why: string;
  audience?: Audience;
  provider?: string;
  fields: CredentialField[];
};

export const CARD_FIELDS: readonly CredentialField[] = [
  { key: "number", label: "Card number", hidden: false, required: true, autocomplete: "cc-number", placeholder: "1234 1234 1234 1234" },
  { key: "exp", label: "Expiry", hidden: false, required: true, autocomplete: "cc-exp", placeholder: "MM/YY" },
  { key: "cvc", label: "Security code", hidden: true, required: true, autocomplete: "cc-csc", placeholder: "CVC" },
  { key: "name", label: "Name on card", hidden: false, required: false, autocomplete: "cc-name" },
];

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const filledText = (value: unknown): string | undefined => (typeof value === "string" && value !== "" ? value : undefined);
const PLAIN_TYPES = ["text", "email", "username"];
const hiddenOf = (item: Record<string, unknown>): boolean =>
  typeof item.hidden === "boolean" ? item.hidden : !PLAIN_TYPES.includes(text(item.type));

export function credentialFieldKey(value: unknown): string {
  const key = text(value)
    .trim()
    .replace(/([a-z0-9])([A-Z])/g, "$1_$2")
    .replace(/[^A-Za-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "")
    .toUpperCase();
  return /^[0-9]/.test(key) ? "" : key;
}

function fieldLabel(key: string): string {
  return key.charAt(0) + key.slice(1).toLowerCase().replace(/_/g, " ");
}

function formFromFieldsItem(item: Record<string, unknown>, why: string): CredentialForm | undefined {
  const name = (text(item.name) || text(item.label)).trim();
  if (!name) return undefined;
  const fields: CredentialField[] = [];
  for (const raw of Array.isArray(item.fields) ? item.fields : []) {
    const entry = isPlainRecord(raw) ? raw : {};
    const key = credentialFieldKey(entry.key ?? entry.name ?? entry.label);
    if (!key || fields.some((field) => field.key === key)) continue;
    const field: CredentialField = {
      key,
      label: filledText(entry.label) ?? fieldLabel(key),
      hidden: hiddenOf(entry),
      required: entry.required !== false,
    };
    if (typeof entry.placeholder === "string") field.placeholder = entry.placeholder;
    fields.push(field);
  }
  if (fields.length === 0) return undefined;
  return { kind: "form", title: filledText(item.label) ?? name, why, audience: item.audience === "mine" ? "mine" : "shared", fields };
}

/** What the secure page will ask for, from the items the agent named; shown when the card cannot fill. */
export function formsFromItems(items: unknown): CredentialForm[] {
  const forms: CredentialForm[] = [];
  for (const raw of Array.isArray(items) ? items : []) {
    const item = isPlainRecord(raw) ? raw : {};
    const why = text(item.why);
    if (item.kind === "card" || item.type === "card" || item.shape === "card") {
      forms.push({ kind: "card", title: filledText(item.label) ?? "Card", why, fields: CARD_FIELDS.map((field) => ({ ...field })) });
      continue;
    }
    if (item.kind === "form" || Array.isArray(item.fields)) {
      const form = formFromFieldsItem(item, why);
      if (form) forms.push(form);
      continue;
    }
    const provider = text(item.provider).trim();
    if (item.kind === "account" || (item.kind !== "secret" && provider)) {
      if (provider) forms.push({ kind: "account", title: `${provider} account`, why, provider, fields: [] });
      continue;
    }
    const name = (text(item.name) || text(item.label)).trim();
    if (!name) continue;
    const label = filledText(item.label) ?? name;
    const audience: Audience = item.audience === "mine" || item.audience === "shared" ? item.audience : text(item.site) ? "mine" : "shared";
    const field: CredentialField = { key: "value", label, hidden: hiddenOf(item), required: true };
    if (typeof item.placeholder === "string") field.placeholder = item.placeholder;
    forms.push({ kind: "secret", title: label, why, audience, fields: [field] });
  }
  return forms;
}

/** The forms of a service answer, keeping only what the card knows how to draw. */
export function readForms(value: unknown): CredentialForm[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isPlainRecord).map((form) => {
    const kind = (["card", "form", "account", "secret"] as const).find((known) => known === form.kind) ?? "form";
    const fields = (Array.isArray(form.fields) ? form.fields : []).filter(isPlainRecord).map((field) => {
      const read: CredentialField = { key: text(field.key), label: text(field.label), hidden: field.hidden === true, required: field.required === true };
      if (typeof field.autocomplete === "string") read.autocomplete = field.autocomplete;
      if (typeof field.placeholder === "string") read.placeholder = field.placeholder;
      return read;
    });
    const read: CredentialForm = { kind, title: text(form.title), why: text(form.why), fields };
    if (form.audience === "mine" || form.audience === "shared") read.audience = form.audience;
    if (typeof form.provider === "string") read.provider = form.provider;
    return read;
  });
}

const TOKEN = /^[A-Za-z0-9_-]{1,256}$/;

/**
 * The request's token as it may enter an address. It travels with the person's bearer, so only a
 * plain token counts: an agent's "../.." must not steer that bearer to another endpoint.
 */
export function requestToken(value: unknown): string | undefined {
  return typeof value === "string" && TOKEN.test(value) ? value : undefined;
}

/** The secure page, only when it is a web page of the service itself; else none. */
export function securePage(value: unknown, serviceBase: string): string | undefined {
  if (typeof value !== "string" || !value.trim()) return undefined;
  try {
    const service = new URL(serviceBase);
    const page = new URL(value.trim(), service);
    if (page.protocol !== "http:" && page.protocol !== "https:") return undefined;
    return page.origin === service.origin ? page.href : undefined;
  } catch {
    return undefined;
  }
}

export const isBlank = (value: string | undefined): boolean => !value || value.trim() === "";

export const missingRequired = (forms: readonly CredentialForm[], typed: readonly Record<string, string>[]): boolean =>
  forms.some((form, index) => form.fields.some((field) => field.required && isBlank(typed[index]?.[field.key])));

export function requestBody(forms: readonly CredentialForm[], typed: readonly Record<string, string>[], picked: Audience | undefined) {
  return {
    values: forms.map((form, index) => Object.fromEntries(form.fields.map((field) => [field.key, typed[index]?.[field.key] ?? ""]))),
    audiences: forms.map((form) => (form.audience ? (picked ?? form.audience) : null)),
  };
}

export const onlyAccounts = (forms: readonly CredentialForm[]): boolean =>
  forms.length > 0 && forms.every((form) => form.kind === "account" && form.fields.length === 0);

export type RecordState = { text: string; status: string };

/** The settled request's line: what was saved or connected and by whom, or why nothing was. */
export function credentialRecord(call: Pick<ToolCall, "status" | "output" | "input" | "error">, sent: boolean, names: Readonly<Record<string, string>>): RecordState {
  const source = isPlainRecord(call.output) ? call.output : isPlainRecord(call.input?.filled) ? call.input.filled : {};
  const accounts = Array.isArray(source.accounts) ? source.accounts : [];
  const stored = (Array.isArray(source.stored) ? source.stored : []).filter((name): name is string => typeof name === "string");
  const parts: string[] = [];
  if (accounts.length > 0)
    parts.push(`Connected ${accounts.map((account) => (isPlainRecord(account) && filledText(account.name)) || "account").join(", ")}`);
  if (stored.length > 0) parts.push(`Saved ${stored.join(", ")}`);
  const filler = filledText(source.filled_by);
  const known = filler !== undefined && Object.hasOwn(names, filler) ? filledText(names[filler]) : undefined;
  const by = filler ? ` · filled by ${known ?? "a member"}` : "";
  const failed = call.status === "failed";
  const notProvided = failed || call.status === "rejected" || (call.status === "completed" && source.filled === false);
  const status = notProvided ? (failed ? "failed" : "rejected") : call.status;
  if (failed) return { text: `Could not be requested: ${call.error || "unknown error"}`, status };
  if (notProvided) return { text: "Not provided", status };
  if (parts.length > 0) return { text: parts.join(" · ") + by, status };
  return { text: sent ? "Saved" : `Saved${by}`, status };
}
