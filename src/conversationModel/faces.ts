// The faces of a turn's finished calls: a caption, an optional badge and a preview of what the
// call produced (a message sent, a transfer made, a statement run, a thing read or changed).
import type { AssetRef, Preview as ViewPreview } from "./preview";
import type { ToolCall } from "./records";
import { hasNamedPreview, isReadStep, messagesOf, wordsOf, type LabelOf } from "./activity";
import { hasCard, isTransfer } from "./cardKinds";
import { bodyKeys, cardOf, cardValues, valueText } from "./cardRecord";
import { addressNames, cutText, firstLine, htmlToText, sameThread, type ToolMessage } from "./mail";
import { queryInfo, type QueryInfo } from "./sql";
import { transferInfo, type TransferInfo } from "./transfer";

/** A preview as the service sends it; `guessed` marks a thing the service only guessed at. */
export type Preview = ViewPreview & { guessed?: boolean };
export type { AssetRef };

export type ResultFace = { id: string; tool: ToolCall; preview: Preview; caption: string; badge?: string };

export function isWebPreview(preview: Pick<Preview, "data"> | null | undefined): boolean {
  const data = preview?.data;
  if (!data) return false;
  const view = data.view as { type?: unknown; web?: unknown } | undefined;
  return data.type === "web" || view?.type === "web" || Boolean(view?.web);
}

const FACE_EFFECTS = new Set(["read", "write", "approval", "destroy"]);

function list(title: string, items: Record<string, unknown>[], assetRef: AssetRef): Preview {
  return { type: "list", data: { type: "list", title, items }, assetRef };
}

function messageFace(call: ToolCall): Omit<ResultFace, "id" | "tool"> {
  const card = cardOf(call);
  const values = cardValues(call);
  const recipients = card.toText || addressNames(valueText(values, card.to)).join(", ");
  const subject = valueText(values, card.subject);
  const keys = bodyKeys(card);
  const bodyKey = keys.find((key) => valueText(values, key)) ?? keys[0];
  const body = htmlToText(valueText(values, bodyKey));
  const first = addressNames(recipients)[0] || recipients;
  const to = recipients ? `To ${recipients}` : "Message";
  return {
    badge: card.saves ? "Draft" : "Sent",
    caption: `${card.saves ? "Draft for" : "Sent to"} ${first}`.trim(),
    preview: list(subject || recipients, [{ title: to, subtitle: subject, snippet: body }], {
      type: "message/sent",
      name: subject || `To ${recipients}`,
    }),
  };
}

function transferFace(info: TransferInfo): Omit<ResultFace, "id" | "tool"> {
  const recipient = info.to || "Recipient";
  const pairs = [
    ...(info.reference ? [{ key: "Ref", value: info.reference }] : []),
    ...(info.send && info.receive && info.send !== info.receive ? [{ key: "Sent", value: info.send }] : []),
    ...(info.fee ? [{ key: "Fee", value: info.fee }] : []),
  ];
  const footerLabel =
    [info.send && info.send !== info.figure ? `Sent ${info.send}` : "", info.fee ? `${info.fee} fee` : ""].filter(Boolean).join(" · ") ||
    "Transfer";
  const caption = info.figure ? `${info.figure} to ${recipient}` : `Sent to ${recipient}`;
  const footer = info.figure ? [{ label: footerLabel, value: info.figure, emphasized: true }] : [];
  return {
    badge: "Sent",
    caption,
    preview: {
      type: "key_value",
      data: { type: "key_value", title: `To ${recipient}`, pairs, footer },
      assetRef: { type: "transfer/sent", name: info.figure ? caption : `To ${recipient}` },
    },
  };
}

function queryFace(info: QueryInfo): Omit<ResultFace, "id" | "tool"> {
  const table = info.table || "table";
  const footer =
    info.affectedRows === undefined
      ? []
      : [{ label: `${info.verb.toLowerCase()} · ${table}`, value: String(info.affectedRows), emphasized: true }];
  return {
    badge: info.pastVerb,
    caption: `${info.pastVerb} ${table}`,
    preview: {
      type: "key_value",
      data: { type: "key_value", title: `${info.verb} ${table}`, pairs: info.clauses, footer },
      assetRef: { type: "query/executed", name: table },
    },
  };
}

function threadPreview(messages: ToolMessage[]): Preview {
  const title = messages.find((message) => message.subject)?.subject ?? "Messages";
  const items = [...messages].reverse().map((message) => {
    const sender = addressNames(message.from)[0];
    return {
      title: sender || addressNames(message.to)[0] || message.subject || "Message",
      subtitle: message.subject && sender ? message.subject : undefined,
      snippet: message.body,
      detail: message.date,
    };
  });
  return list(title, items, { type: "message/thread", name: title });
}

function captionOf(call: ToolCall, label: string): string {
  const messages = messagesOf(call);
  if (messages.length === 0) {
    const name = hasNamedPreview(call) ? (call.preview as Preview).assetRef?.name : undefined;
    return name || label;
  }
  if (!sameThread(messages)) return `${label}: ${messages.length} ${wordsOf(call)?.many ?? "messages"}`;
  const last = messages.at(-1)!;
  const who = addressNames(last.from)[0] || addressNames(last.to)[0] || "";
  const what = last.subject || cutText(firstLine(last.body ?? ""), 48);
  if (who && what) return `${who}: ${what}`;
  return who || what || label;
}

export function resultFace(call: ToolCall, labelOf: LabelOf): ResultFace | undefined {
  if (call.status !== "completed") return undefined;
  const face = (parts: Omit<ResultFace, "id" | "tool">): ResultFace => ({ id: call.id, tool: call, ...parts });
  const as = cardOf(call).as;
  const carded = hasCard(call);
  const named = hasNamedPreview(call);
  if (carded && as === "message") return face(messageFace(call));
  if (carded && as === "pay" && isTransfer(call) && !named) return face(transferFace(transferInfo(call)));
  if (carded && as === "query" && !named) return face(queryFace(queryInfo(call)));
  if (named) {
    if (!call.effect || !FACE_EFFECTS.has(call.effect)) return undefined;
    const badge = isReadStep(call) ? undefined : wordsOf(call)?.did;
    return face({ preview: call.preview as Preview, caption: captionOf(call, labelOf(call)), ...(badge ? { badge } : {}) });
  }
  const messages = messagesOf(call);
  if (messages.length > 0) return face({ preview: threadPreview(messages), caption: captionOf(call, labelOf(call)) });
  return undefined;
}

export function resultFaces(calls: readonly ToolCall[], labelOf: LabelOf): ResultFace[] {
  const seen = new Set<string>();
  const faces: ResultFace[] = [];
  for (const call of calls) {
    const face = resultFace(call, labelOf);
    if (!face || seen.has(face.caption)) continue;
    seen.add(face.caption);
    faces.push(face);
  }
  return faces;
}
