import type { Cell } from "../lib/types";
import type { Provider } from "../cells/ProviderGlyph";
import type { ConfigField } from "../cells/configFields";

export type CreateDeclaration = {
  method?: string;
  fields?: ConfigField[];
  buttonLabel?: string;
  buttonSubtitle?: string;
  oauthProvider?: string;
  service?: string;
};

export type AssetType = {
  id: string;
  name: string;
  icon?: string;
  hasSearch?: boolean;
  crud?: { create?: CreateDeclaration; delete?: { confirm?: string } };
};

export type SheetProvider = Omit<Provider, "assetTypes"> & { assetTypes?: AssetType[] };

export const CATALOG_TILES_WITHOUT_QUERY = 60;
export const DIM_FROM_CONNECTED = 5;
export const FEATURED_PROVIDERS = ["github", "google_sheets", "gmail", "slack", "google_calendar", "figma"] as const;

export const queryOf = (text: string): string => text.trim().toLowerCase();

export function providerMatches(provider: SheetProvider, query: string): boolean {
  if (!query) return true;
  if (provider.name.toLowerCase().includes(query) || provider.id.toLowerCase().includes(query)) return true;
  return (provider.assetTypes ?? []).some((type) => typeof type.name === "string" && type.name.toLowerCase().includes(query));
}

export type GridPlan = {
  providers: SheetProvider[] | null;
  catalog: SheetProvider[];
  dimUnconnected: boolean;
  /** The divider's count, with "+" only when entries were cut. */
  catalogLabel: string;
  noMatch: boolean;
};

export function planGrid(providers: SheetProvider[] | null, catalog: SheetProvider[] | null, text: string): GridPlan {
  const query = queryOf(text);
  const shownProviders = providers?.filter((p) => !p.addAction && providerMatches(p, query)) ?? null;
  const matching = (catalog ?? []).filter((p) => providerMatches(p, query));
  const shownCatalog = query ? matching : matching.slice(0, CATALOG_TILES_WITHOUT_QUERY);
  const cut = shownCatalog.length < matching.length;
  const connected = providers?.filter((p) => p.connected).length ?? 0;
  return {
    providers: shownProviders,
    catalog: shownCatalog,
    dimUnconnected: connected >= DIM_FROM_CONNECTED,
    catalogLabel: `${shownCatalog.length}${cut ? "+" : ""}`,
    noMatch: providers !== null && shownProviders!.length === 0 && shownCatalog.length === 0,
  };
}

export function findProvider(id: string, providers: SheetProvider[] | null, catalog: SheetProvider[] | null): SheetProvider | null {
  return providers?.find((p) => p.id === id) ?? catalog?.find((p) => p.id === id) ?? null;
}

/** Item key (its id or a cell's external id) -> the id of the cell that stands for it here. */
export function addedFromCells(cells: readonly Cell[], providerId: string, typeId: string, into: Map<string, string>): Map<string, string> {
  const type = `${providerId}/${typeId}`;
  const next = new Map(into);
  for (const cell of cells) {
    if (cell.type !== type) continue;
    const external = cell.external_id;
    if (typeof external === "string" && external) next.set(external, cell.id);
    next.set(cell.id, cell.id);
  }
  return next;
}

export function itemMatches(item: { name: string; description?: string }, filter: string): boolean {
  const query = queryOf(filter);
  if (!query) return true;
  return item.name.toLowerCase().includes(query) || (item.description ?? "").toLowerCase().includes(query);
}

export const deleteWord = (confirm: string | undefined): "Disconnect" | "Delete" =>
  confirm && /disconnect/i.test(confirm) ? "Disconnect" : "Delete";

export const deleteQuestion = (confirm: string | undefined, itemName: string): string =>
  confirm || `Delete "${itemName}"?`;

export function featuredProviders(list: unknown): SheetProvider[] {
  if (!Array.isArray(list)) return [];
  const byId = new Map((list as SheetProvider[]).map((p) => [p.id, p]));
  return FEATURED_PROVIDERS.flatMap((id) => (byId.has(id) ? [byId.get(id)!] : []));
}

export type Suggestion = { label: string; prompt: string };
export function readSuggestions(answer: unknown): Suggestion[] {
  const list = (answer as { suggestions?: unknown } | null)?.suggestions;
  if (!Array.isArray(list)) return [];
  return list.filter((s): s is Suggestion => {
    const entry = s as Partial<Suggestion> | null;
    return typeof entry?.label === "string" && typeof entry.prompt === "string";
  });
}

export type BrowseItem = {
  id: string;
  name: string;
  description?: string;
  accountId?: string;
  parentId?: string;
  metadata?: Record<string, unknown> | null;
};
export type BrowseResult = { items?: unknown; needsConnection?: unknown };
export type CrudAnswer = { item?: BrowseItem; error?: unknown; message?: unknown } | null;
