import { cellsApi } from "../lib/api/cells";
import { scenesApi, viewsApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { isPlainRecord } from "../lib/records";
import { readCachedScene, writeCachedScene } from "../lib/sceneCache";
import { openSceneFeed } from "../lib/sceneStream";
import type { Cell, FullScene, Scene, SceneDelta } from "../lib/types";
import { identityFields, identitySaves } from "../sceneIdentity/identitySaves";
import type { SceneTitlePatch } from "../sceneIdentity/SceneTitle";
import { CellSaves } from "./cellSaves";
import { mergeSceneDelta, type SceneSnapshot } from "./mergeSceneDelta";
import { reorderCells, slugForLayerValue, updateCells, withoutCell, withShareUrl } from "./sceneModel";

// One scene as the page shows it, with everything that writes it: the cached snapshot at once,
// then the changes since its head, then the scene's stream, and the page's own edits shown before
// the service confirms them. The cache only ever holds what the service said, so a refetch puts
// back the service's scene over any local change it has not confirmed.

export type NeedsYou = Scene["needs_you"];

export type SceneState = {
  snapshot: SceneSnapshot | null;
  error: string | null;
  needsYou: NeedsYou | undefined;
  /** The first fetch has answered; the stream starts from its head, so no change falls between. */
  fetched: boolean;
};

/** `needs_you` from a delta only when its scene part names the key (null means nothing waits). */
export function needsYouOf(delta: SceneDelta): { known: boolean; value: NeedsYou } {
  const scene = delta.scene;
  if (isPlainRecord(scene) && "needs_you" in scene) return { known: true, value: (scene.needs_you ?? null) as NeedsYou };
  return { known: false, value: null };
}

/** Lets a change reach the screen before its request is built, so quick changes go together. */
const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

export class SceneStore {
  private state: SceneState;
  private readonly listeners = new Set<() => void>();
  private live = true;
  // Counts the changes the stream brought, so a refetch can tell that one landed while it waited.
  private pushed = 0;
  private readonly saves = new CellSaves();
  // What the service last accepted of each cell's display and sharing fields, to put back on a refusal.
  private readonly accepted = new Map<string, Partial<Cell>>();
  private readonly saveIdentity = identitySaves<Scene>({
    send: (id, change) => scenesApi.update(id, change),
    accepted: (_id, answer, unsent) => this.update((current) => ({ ...current, ...answer, ...identityFields(unsent) })),
    refused: (_id, failure, unsent) => {
      this.setError(`Couldn't save: ${errorText(failure)}`);
      // With more on its way, that answer brings the whole record back; a refetch now would blink it away.
      if (!unsent) void this.refetch({ keepError: true });
    },
  });

  constructor(
    readonly sceneId: string,
    readonly fixture: FullScene | null = null,
  ) {
    this.state = { snapshot: fixture ?? readCachedScene<SceneSnapshot>(sceneId), error: null, needsYou: undefined, fetched: false };
  }

  // --- reading ---

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getState = (): SceneState => this.state;

  private set(change: Partial<SceneState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }

  /** Applies a change to the scene as shown now; before there is a scene there is nothing to change. */
  private update(change: (current: SceneSnapshot) => SceneSnapshot): void {
    if (this.live && this.state.snapshot) this.set({ snapshot: change(this.state.snapshot) });
  }

  private cell(id: string): Cell | undefined {
    return this.state.snapshot?.assets.find((c) => c.id === id);
  }

  private takeNeedsYou(delta: SceneDelta): Partial<SceneState> {
    const needs = needsYouOf(delta);
    return needs.known ? { needsYou: needs.value } : {};
  }

  // --- the service's side: fetches and the stream ---

  /** Starts (again) after `stop`: asks for the changes since the cached head. */
  start(): void {
    this.live = true;
    if (!this.fixture) void this.refetch();
  }

  /** Answers that arrive after this are dropped. */
  stop(): void {
    this.live = false;
  }

  /** A refetch that follows a failed edit keeps the edit's error on screen; any other clears it. */
  async refetch({ keepError = false }: { keepError?: boolean } = {}): Promise<void> {
    if (this.fixture) return;
    if (!keepError) this.setError(null);
    try {
      // An answer counts only when the stream brought nothing while it was asked for: its changes
      // run from the cached head, and laid over a newer pushed change they would put back what
      // that change replaced. Asked again, it starts from the head the push left in the cache.
      let cached: SceneSnapshot | null;
      let delta: SceneDelta;
      let seen: number;
      do {
        seen = this.pushed;
        cached = readCachedScene<SceneSnapshot>(this.sceneId);
        delta = await scenesApi.fetch(this.sceneId, cached?.state_hash ?? null);
        if (!this.live) return;
      } while (seen !== this.pushed);
      const merged = mergeSceneDelta(cached, delta);
      writeCachedScene(this.sceneId, merged);
      this.set({ snapshot: merged, fetched: true, ...this.takeNeedsYou(delta) });
    } catch (failure) {
      if (this.live) this.setError(errorText(failure));
    }
  }

  /** A change the stream brought. */
  readonly push = (delta: SceneDelta): void => {
    if (!this.live) return;
    this.pushed++;
    // The page keeps its unconfirmed changes on screen; the cache takes the push over what the
    // service said before, or else a refetch after a refused change would start from the change.
    // Nothing cached means the next refetch asks for the whole scene anyway.
    const cached = readCachedScene<SceneSnapshot>(this.sceneId);
    if (cached) writeCachedScene(this.sceneId, mergeSceneDelta(cached, delta));
    this.set({ snapshot: mergeSceneDelta(this.state.snapshot, delta), ...this.takeNeedsYou(delta) });
  };

  /** Opens the scene's stream from the head shown; answers the function that closes it. */
  connect(token: string): () => void {
    return openSceneFeed({
      sceneId: this.sceneId,
      token,
      latest: () => ({ head: this.state.snapshot?.state_hash ?? null, onFetch: this.push }),
    });
  }

  setError(error: string | null): void {
    if (this.state.error !== error) this.set({ error });
  }

  // --- the scene's own fields ---

  /** A record the service already accepted elsewhere (the settings sheet's answer). */
  takeScene(scene: Partial<Scene>): void {
    this.update((current) => ({ ...current, ...scene }));
  }

  saveTitle(patch: SceneTitlePatch): void {
    this.update((current) => ({ ...current, ...identityFields(patch) }));
    this.saveIdentity(this.sceneId, patch);
  }

  setShared(shared: boolean): void {
    this.update((current) => ({ ...current, is_visible_to_org: shared }));
    scenesApi.update(this.sceneId, { isVisibleToOrg: shared }).then(
      (answer) => this.update((current) => ({ ...current, ...answer })),
      (failure: unknown) => {
        this.update((current) => ({ ...current, is_visible_to_org: !shared }));
        this.setError(errorText(failure));
      },
    );
  }

  // --- cells: order, place and layer ---

  /** Orders the scene as it is now, so an order worked out before a push never drops what it brought. */
  reorder(ids: readonly string[]): void {
    const current = this.state.snapshot;
    if (!this.live || !current) return;
    const { snapshot, updates } = reorderCells(current, ids);
    this.set({ snapshot });
    // A failed reorder is ignored: the order on screen stands until the next snapshot.
    if (updates.length > 0) viewsApi.setViewConfigBatch(this.sceneId, updates).catch(() => undefined);
  }

  /**
   * Shows a cell just made and puts it at `index` of `order`. The stream may have brought it
   * already, before the request that made it answered; then it keeps the one it has.
   */
  place(cell: Cell, index: number, order: readonly string[]): void {
    this.update((current) => (current.assets.some((c) => c.id === cell.id) ? current : { ...current, assets: [...current.assets, cell] }));
    const next = order.filter((id) => id !== cell.id);
    next.splice(index, 0, cell.id);
    this.reorder(next);
  }

  async moveLayer(cell: Cell, value: string | null): Promise<void> {
    this.update((current) => updateCells(current, cell.id, (c) => ({ ...c, layer_slug: slugForLayerValue(value), layer_value: value })));
    try {
      const answer = await viewsApi.setLayer(this.sceneId, cell.id, value);
      this.update((current) => updateCells(current, cell.id, (c) => ({ ...c, layer_slug: answer.layer_slug ?? null, layer_value: answer.layer_value ?? null })));
    } catch {
      await this.refetch();
    }
  }

  remove(cellId: string): void {
    this.update((current) => withoutCell(current, cellId));
    cellsApi.remove(this.sceneId, cellId).catch(() => this.refetch());
  }

  transfer(cell: Cell, targetId: string, mode: "copy" | "move"): void {
    if (mode === "move") this.update((current) => withoutCell(current, cell.id));
    void this.saves.run(cell.id, async () => {
      try {
        await viewsApi.transfer(this.sceneId, cell.id, targetId, mode);
      } catch (failure) {
        // A refused move brings the cell back as the service has it.
        this.setError(errorText(failure));
        if (mode === "move") await this.refetch({ keepError: true });
      }
    });
  }

  // --- cells: display and sharing settings ---

  /**
   * One request per cell at a time, each sending what the cell shows when it starts; a refusal
   * puts back what the service last accepted.
   */
  private saveCell(cell: Cell, pick: (c: Cell) => Partial<Cell>, change: (c: Cell) => Cell, send: (now: Cell) => Promise<unknown>): void {
    const before = this.cell(cell.id) ?? cell;
    this.accepted.set(cell.id, { ...(this.saves.busy(cell.id) ? this.accepted.get(cell.id) : {}), ...pick(before) });
    this.update((current) => updateCells(current, cell.id, change));
    void this.saves.run(cell.id, async () => {
      await nextTurn();
      const now = this.cell(cell.id);
      if (!now) return;
      try {
        await send(now);
        this.accepted.set(cell.id, { ...this.accepted.get(cell.id), ...pick(now) });
      } catch (failure) {
        const back = this.accepted.get(cell.id);
        if (back) this.update((current) => updateCells(current, cell.id, (c) => ({ ...c, ...back })));
        this.setError(errorText(failure));
      }
    });
  }

  setViewConfig(cell: Cell, change: (viewConfig: Record<string, unknown>) => Record<string, unknown>): void {
    this.saveCell(
      cell,
      (c) => ({ view_config: c.view_config ?? {} }),
      (c) => ({ ...c, view_config: change(c.view_config ?? {}) }),
      (now) => viewsApi.setViewConfig(this.sceneId, cell.id, now.view_config ?? {}),
    );
  }

  setShareHidden(cell: Cell, hide: boolean): void {
    this.saveCell(
      cell,
      (x) => ({ layer_slug: x.layer_slug ?? null }),
      (x) => ({ ...x, layer_slug: hide ? "private" : null }),
      (now) => viewsApi.setLayer(this.sceneId, cell.id, now.layer_slug === "private" ? "private" : null),
    );
  }

  setLinkShared(cellId: string, shared: boolean, url: string | null): void {
    this.update((current) => updateCells(current, cellId, (c) => withShareUrl({ ...c, link_shared: shared }, url)));
  }

  /** Turns the cell's link on and hands its address to `copy`; a failure of either turns it off again. */
  shareByLink(cellId: string, copy: (url: string) => Promise<void>): void {
    this.setLinkShared(cellId, true, null);
    viewsApi
      .shareLink(cellId)
      .then(async ({ url }) => {
        this.setLinkShared(cellId, true, url);
        await copy(url);
      })
      .catch(() => this.setLinkShared(cellId, false, null));
  }

  resetShareLink(cellId: string, copy: (url: string) => Promise<void>): void {
    viewsApi.resetShareLink(cellId).then(({ url }) => {
      this.setLinkShared(cellId, true, url);
      return copy(url);
    }, () => undefined);
  }

  unshareLink(cellId: string): void {
    this.setLinkShared(cellId, false, null);
    viewsApi.unshareLink(cellId).catch(() => this.update((current) => updateCells(current, cellId, (x) => ({ ...x, link_shared: true }))));
  }

  /** A note's text as its editor has it, shown on its tile before the editor's own save lands. */
  showNoteContent(cellId: string, content: string, name: string): void {
    this.update((current) => updateCells(current, cellId, (c) => ({ ...c, name, widget_data: { ...c.widget_data, type: "document", content } })));
  }
}
