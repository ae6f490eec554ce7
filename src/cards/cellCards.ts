// The cards under a turn, one per cell the agent touched: which calls belong to which cell, the
// one line under each card, and what each card (or its sheet) shows of the cell's latest result.
import type { ToolCall } from "../conversationModel/records";
import { buildActivitySentence, failureSentence, sentenceText, type LabelOf, type TitleOf, type ToolCell } from "../conversationModel/activity";
import { cardOf } from "../conversationModel/cardRecord";
import { isWebPreview, resultFace, type Preview, type ResultFace } from "../conversationModel/faces";
import { cardBudget, glanceToPreview, mapPlaces, previewGlance, sheetBudget, type Glance, type GlanceBudget, type GlancePicture } from "./glances";
import { analyzeSql } from "../conversationModel/sql";
import { previewOf } from "../conversationModel/preview";
import { safeMediaUrl } from "../cells/markdown";

export type CellCard = {
  id: string;
  cell: ToolCell;
  steps: ToolCall[];
  out: ToolCall[];
  faces: ResultFace[];
  touched: number;
  badge?: string;
};

export type OpState = "working" | "failed" | "resting";
export type CardOpenTarget = { id: string; name: string; real: boolean; seen?: Preview };

const OP_BUDGET = 72;

export const isProviderCard = (card: Pick<CellCard, "id">): boolean => card.id.startsWith("provider:") || card.id.startsWith("group:");

/** A card that stands for a cell of the scene, as opposed to a provider or a result. */
export const isRealCell = (card: Pick<CellCard, "id" | "cell">): boolean =>
  !isProviderCard(card) && (Boolean(card.cell.type) || card.id.startsWith("ast_"));

export const cardProvider = (card: Pick<CellCard, "cell">): string | undefined =>
  (card.cell.type ? card.cell.type.split("/")[0] : undefined) || card.cell.provider || undefined;

const isPlaceholder = (cell: ToolCell): boolean => cell.name === cell.id && cell.id.startsWith("ast_");
const isOver = (call: ToolCall): boolean => call.status === "failed" || call.status === "rejected";

function cellOfCall(call: ToolCall): ToolCell | undefined {
  const cell = call.cell;
  if (!cell || typeof cell.id !== "string" || !cell.id) return undefined;
  return {
    id: cell.id,
    name: typeof cell.name === "string" && cell.name ? cell.name : cell.id,
    ...(typeof cell.type === "string" && cell.type ? { type: cell.type } : {}),
    ...(typeof cell.provider === "string" && cell.provider ? { provider: cell.provider } : {}),
  };
}

function mergeCell(old: ToolCell, newer: ToolCell): ToolCell {
  const name = isPlaceholder(old) && !isPlaceholder(newer) ? newer.name : old.name;
  return { ...old, name, ...(!old.type && newer.type ? { type: newer.type } : {}), ...(!old.provider && newer.provider ? { provider: newer.provider } : {}) };
}

function capitalised(text: string): string {
  return text ? text[0].toUpperCase() + text.slice(1) : text;
}

export function buildCellCards(calls: readonly ToolCall[], labelOf: LabelOf): CellCard[] {
  const byId = new Map<string, CellCard>();
  calls.forEach((call, position) => {
    const face = resultFace(call, labelOf);
    const cell = cellOfCall(call) ?? (face ? { id: call.id, name: face.caption } : undefined);
    if (!cell) return;
    let card = byId.get(cell.id);
    if (!card) {
      card = { id: cell.id, cell, steps: [], out: [], faces: [], touched: position };
      byId.set(cell.id, card);
    } else card.cell = mergeCell(card.cell, cell);
    card.steps.push(call);
    card.touched = position;
    if (call.status === "running") card.out.push(call);
    if (face && !card.faces.some((kept) => kept.caption === face.caption)) card.faces.push(face);
    if (face?.badge) card.badge = face.badge;
  });

  let cards = [...byId.values()];
  for (const provider of cards.filter(isProviderCard)) {
    const name = provider.cell.provider;
    if (!name) continue;
    const owners = cards.filter((card) => !isProviderCard(card) && cardProvider(card) === name);
    if (owners.length !== 1) continue;
    const [owner] = owners;
    owner.steps = [...provider.steps, ...owner.steps];
    owner.out = [...provider.out, ...owner.out];
    owner.faces = [...provider.faces, ...owner.faces.filter((face) => !provider.faces.some((kept) => kept.caption === face.caption))];
    owner.touched = Math.max(owner.touched, provider.touched);
    if (!owner.badge && provider.badge) owner.badge = provider.badge;
    cards = cards.filter((card) => card !== provider);
  }

  return cards
    .filter((card) => card.steps.some((step) => !isOver(step)) || (!isProviderCard(card) && card.cell.name !== card.id))
    .map((card) => {
      if (!isPlaceholder(card.cell)) return card;
      const one = card.steps.map((step) => step.words?.one).find((word): word is string => typeof word === "string" && word !== "");
      return { ...card, cell: { ...card.cell, name: one ? capitalised(one) : "A cell" } };
    });
}

/** A step as the card's line speaks of it: the card already names the cell, and arguments are noise. */
const bare = (call: ToolCall): ToolCall => {
  const { cell: _cell, ...rest } = call;
  return { ...rest, input: {} };
};

const countText = (count: number): string => `${count} ${count === 1 ? "step" : "steps"}`;

function sentenceOf(calls: readonly ToolCall[], labelOf: LabelOf, titleOf?: TitleOf, budget = OP_BUDGET): string {
  const sentence = buildActivitySentence(calls.map(bare), labelOf, titleOf, budget);
  return sentence ? sentenceText(sentence) : "";
}

export function cardOpLine(card: CellCard, labelOf: LabelOf, titleOf?: TitleOf): { text: string; state: OpState } {
  if (card.out.length > 0) return { text: sentenceOf(card.out, labelOf, titleOf), state: "working" };
  const last = card.steps.at(-1);
  if (last?.status === "failed") return { text: failureSentence(bare(last), labelOf, titleOf), state: "failed" };
  const completed = card.steps.filter((step) => step.status === "completed");
  const count = countText(card.steps.length);
  if (completed.length === 0) return { text: count, state: "resting" };
  if (completed.length === 1) {
    const title = titleOf?.(completed[0]);
    if (title) return { text: title, state: "resting" };
  }
  if (new Set(completed.map((step) => step.name)).size > 1) return { text: count, state: "resting" };
  return { text: sentenceOf(completed, labelOf, titleOf) || count, state: "resting" };
}

/** A picture's address when an image may load from it (web, relative, blob or data:image), else "". */
const pictureUrl = (value: unknown): string => (typeof value === "string" ? safeMediaUrl(value) : "");

export function cardPictures(card: Pick<CellCard, "steps">): GlancePicture[] {
  const seen = new Set<string>();
  const pictures: GlancePicture[] = [];
  for (const step of card.steps) {
    const preview = previewOf(step);
    if (!preview) continue;
    const data = preview.data;
    const title = typeof data.title === "string" && data.title ? data.title : undefined;
    const url = pictureUrl(preview.type === "map" ? data.static_map : data.url);
    if (preview.type === "image" && url && !seen.has(url)) {
      seen.add(url);
      const width = typeof data.width === "number" ? data.width : undefined;
      const height = typeof data.height === "number" ? data.height : undefined;
      pictures.push({
        url,
        tile: width !== undefined && height !== undefined && height > width,
        ...(title ? { title } : {}),
        ...(data.fill === true ? { fills: true } : {}),
      });
    } else if (preview.type === "map" && url && !seen.has(url)) {
      seen.add(url);
      const places = mapPlaces(preview);
      const pins = Array.isArray(data.pins) ? data.pins.length : 0;
      const summary = typeof data.summary === "string" && data.summary ? data.summary : undefined;
      const caption = summary ?? (pins >= 2 ? `${pins} places` : places[0]?.title);
      pictures.push({
        url,
        tile: false,
        fills: true,
        map: true,
        ...(title ? { title } : {}),
        ...(caption ? { caption } : {}),
        ...(places.length > 0 ? { places } : {}),
      });
    }
  }
  return pictures;
}

const SQL_TOOL = /^(postgres|mysql|mssql|clickhouse|dataset)_/i;

function sqlTextOf(step: ToolCall): string | undefined {
  const input = step.input ?? {};
  for (const key of ["sql", "query"]) {
    const value = input[key];
    if (typeof value === "string" && value.trim() !== "") return value;
  }
  return undefined;
}

function sqlFieldsGlance(card: CellCard, budget: GlanceBudget): Glance | undefined {
  const step = [...card.steps].reverse().find((call) => sqlTextOf(call) && (SQL_TOOL.test(call.name) || cardOf(call).as === "query"));
  if (!step) return undefined;
  const info = analyzeSql(sqlTextOf(step)!, step.name, card.cell.name, step.output);
  if (info.clauses.length === 0) return undefined;
  return { kind: "fields", title: info.verb, rows: info.clauses.slice(0, Math.max(budget.fields - 1, 1)).map(({ key, value }) => ({ key, value })) };
}

export function didLines(card: CellCard, labelOf: LabelOf, budget: GlanceBudget, titleOf?: TitleOf): string[] {
  const lines: string[] = [];
  for (const step of card.steps) {
    if (step.status !== "completed") continue;
    const line = titleOf?.(step) || sentenceOf([step], labelOf, titleOf);
    if (line && line !== lines.at(-1)) lines.push(line);
  }
  if (lines.length > 0) return lines.slice(-budget.did);
  const distinct: string[] = [];
  for (const step of card.steps) {
    const line =
      titleOf?.(step) || (step.status === "failed" ? failureSentence(bare(step), labelOf, titleOf) : sentenceOf([step], labelOf, titleOf) || labelOf(step));
    if (line && !distinct.includes(line)) distinct.push(line);
  }
  return distinct.slice(-budget.did);
}

export function cardGlance(card: CellCard, labelOf: LabelOf, preview?: Preview, budget: GlanceBudget = cardBudget, titleOf?: TitleOf): Glance {
  const pictures = cardPictures(card);
  if (pictures.length > 0) return { kind: "picture", ...pictures.at(-1)! };
  const name = card.cell.name;
  const host = preview?.assetRef.type === "node/host";
  let candidate: Glance | undefined = preview && !host ? previewGlance(preview, name, budget) : undefined;
  if (!candidate) {
    for (const step of [...card.steps].reverse()) {
      const face = step.status === "completed" ? card.faces.find((kept) => kept.id === step.id) : undefined;
      const stepPreview = face?.preview ?? previewOf(step);
      if (!stepPreview) continue;
      if (stepPreview.assetRef.type === "fields" && !isProviderCard(card)) continue;
      candidate = previewGlance(stepPreview, name, budget);
      if (candidate) break;
    }
  }
  if (!candidate && preview && host) candidate = previewGlance(preview, name, budget);
  if (candidate?.kind === "lines" && titleOf && card.steps.some((step) => titleOf(step))) candidate = undefined;
  if (candidate) return candidate;
  return sqlFieldsGlance(card, budget) ?? { kind: "did", lines: didLines(card, labelOf, budget, titleOf) };
}

export function cellFacePreview(card: CellCard): Preview | undefined {
  const faces = card.faces.filter((face) => !isWebPreview(face.preview));
  if (faces.length === 0) return undefined;
  if (!isProviderCard(card) || faces.length === 1) return faces.at(-1)!.preview;
  return {
    type: "list",
    data: { type: "list", title: card.cell.name, items: [...faces].reverse().map((face) => ({ title: face.caption })) },
    assetRef: { type: "cell/activity", name: card.cell.name },
  };
}

export function cardOpenTarget(card: CellCard, labelOf: LabelOf, titleOf: TitleOf | undefined, seen: Preview | undefined): CardOpenTarget {
  let shown: Preview | undefined = seen && !isWebPreview(seen) ? seen : cellFacePreview(card);
  if (!shown || isWebPreview(shown)) {
    shown = seen && isWebPreview(seen) ? seen : glanceToPreview(cardGlance(card, labelOf, seen, sheetBudget, titleOf), card.cell.name);
  }
  return { id: card.id, name: card.cell.name, real: !isProviderCard(card), ...(shown ? { seen: shown } : {}) };
}
