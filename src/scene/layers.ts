// The layer model as the scene page shows it: which section each cell falls in, what a drop into
// a section sends, and the sentences that say who sees a layer.
import type { LayerDestination } from "../cells/CellMenu";
import { cellFields } from "../lib/records";
import type { Cell } from "../lib/types";

export type Layer = { id: string; kind: string; slug: string; name: string; keep_when_empty?: boolean };
export type { LayerDestination };
export type LayerChrome = { layers: Layer[]; layerDestinations: LayerDestination[] };

export type Person = { id?: string; user_id?: string; name?: string | null; avatar_url?: string | null };
export type AudienceSummary = { people: number; faces: Person[]; anyone: boolean; groups: { platform: string; name: string }[] };
export type LayerAudience = { layers: Record<string, AudienceSummary>; shared?: AudienceSummary; can_edit?: boolean };

export const EMPTY_CHROME: LayerChrome = { layers: [], layerDestinations: [] };

export function readChrome(answer: unknown): LayerChrome {
  const record = (answer ?? {}) as Partial<LayerChrome>;
  return {
    layers: Array.isArray(record.layers) ? record.layers : [],
    layerDestinations: Array.isArray(record.layerDestinations) ? record.layerDestinations : [],
  };
}

export const offersPrivate = (chrome: LayerChrome): boolean => chrome.layerDestinations.some((d) => d.value === "mine");

export const hasPublicLayer = (chrome: LayerChrome): boolean =>
  chrome.layers.some((l) => l.kind === "public") || chrome.layerDestinations.some((d) => d.kind === "public");

export const isPrivateSlug = (slug: string | null | undefined): boolean => !!slug && slug.startsWith("private-");

const asText = (value: unknown): string => (value == null ? "" : typeof value === "string" ? value : JSON.stringify(value));

/** Changes whenever a conversation cell starts or stops answering somewhere, so audiences reload. */
export function conversationKey(cells: readonly Cell[]): string {
  return cells
    .filter((cell) => cell.type.endsWith("/conversation"))
    .map((cell) => {
      const fields = cellFields(cell);
      return [cell.id, asText(fields.talks), asText(fields.answers_from)].join(":");
    })
    .join("|");
}

export type SectionZone = "public" | "shared" | "mine" | `layer:${string}`;

export type LayerSection =
  | { kind: "public"; zone: "public"; value: "shared"; cells: Cell[]; layer: Layer | null }
  | { kind: "team"; zone: "shared"; value: null; cells: Cell[]; labelled: boolean }
  | { kind: "custom"; zone: SectionZone; value: string; cells: Cell[]; layer: Layer }
  | { kind: "private"; zone: "mine"; value: "mine"; cells: Cell[]; layer: Layer | null };

/** The shown sections in page order: Public, Team, custom and side layers, Private. */
export function layerSections(cells: readonly Cell[], chrome: LayerChrome): LayerSection[] {
  const withPublic = hasPublicLayer(chrome);
  const customLayers = chrome.layers.filter((l) => l.kind === "custom" || l.kind === "side");
  const customSlugs = new Set(customLayers.map((l) => l.slug));
  const publicCells: Cell[] = [];
  const teamCells: Cell[] = [];
  const privateCells: Cell[] = [];
  const bySlug = new Map<string, Cell[]>();
  for (const cell of cells) {
    const slug = cell.layer_slug ?? null;
    if (withPublic && slug === "shared") publicCells.push(cell);
    else if (isPrivateSlug(slug)) privateCells.push(cell);
    else if (slug !== null && customSlugs.has(slug)) bySlug.set(slug, [...(bySlug.get(slug) ?? []), cell]);
    else teamCells.push(cell);
  }
  const custom = customLayers
    .map((layer) => ({ kind: "custom" as const, zone: `layer:${layer.slug}` as SectionZone, value: layer.slug, cells: bySlug.get(layer.slug) ?? [], layer }))
    .filter((section) => section.layer.keep_when_empty || section.cells.length > 0);
  const sections: LayerSection[] = [];
  if (publicCells.length > 0)
    sections.push({ kind: "public", zone: "public", value: "shared", cells: publicCells, layer: chrome.layers.find((l) => l.kind === "public") ?? null });
  const labelled = publicCells.length > 0 || custom.length > 0 || privateCells.length > 0;
  if (teamCells.length > 0 || custom.length > 0) sections.push({ kind: "team", zone: "shared", value: null, cells: teamCells, labelled });
  sections.push(...custom);
  if (privateCells.length > 0)
    sections.push({ kind: "private", zone: "mine", value: "mine", cells: privateCells, layer: chrome.layers.find((l) => l.kind === "personal") ?? null });
  return sections;
}

/** The layer value a drop into a zone sends: "shared", none for Team, the slug, or "mine". */
export function zoneValue(zone: string): string | null {
  if (zone === "public") return "shared";
  if (zone === "mine") return "mine";
  if (zone.startsWith("layer:")) return zone.slice("layer:".length);
  return null;
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function audienceSentence(audience: AudienceSummary): string {
  const parts: string[] = [];
  const faces = audience.faces ?? [];
  if (faces.length > 0) {
    let line = faces.map((face) => face.name ?? "").join(", ");
    if (audience.people > faces.length) line += ` and ${audience.people - faces.length} more`;
    line += audience.people === 1 ? " sees this." : " see this.";
    parts.push(line);
  }
  if (audience.anyone) parts.push("Anyone with the link can open it.");
  for (const group of audience.groups ?? [])
    parts.push(`Tovrel answers the ${group.platform} group “${group.name}” from this, and everyone in that group reads its answers.`);
  return parts.join(" ");
}

export function layerDeleteQuestion(name: string, count: number, audience: AudienceSummary | null | undefined): string {
  let text = `Delete “${name}”?`;
  if (count > 0) text += ` ${count} ${plural(count, "cell move", "cells move")} to Shared.`;
  const groups = audience?.groups ?? [];
  if (groups.length > 0) text += ` Tovrel stops answering in ${groups.map((g) => `“${g.name}”`).join(", ")}.`;
  return text;
}
