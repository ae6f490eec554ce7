import type { CellMenuActions } from "../cells/CellMenu";
import type { CellSize } from "../cells/cellSize";
import { downloadPdf, downloadSpreadsheet } from "../cells/downloads";
import { getServerBase, getSessionToken } from "../lib/server";
import type { Cell } from "../lib/types";
import type { LayerChrome, LayerSection } from "./layers";
import { moveToSectionEdge, resizedViewConfig, type TransferTarget } from "./sceneModel";
import type { SceneStore } from "./sceneStore";
import { copyText } from "./useSceneSharing";

export const resizeCell = (store: SceneStore, cell: Cell, size: CellSize) =>
  store.setViewConfig(cell, (viewConfig) => resizedViewConfig({ ...cell, view_config: viewConfig }, size));

export type CellActionsContext = {
  store: SceneStore;
  sections: readonly LayerSection[];
  chrome: LayerChrome;
  targets: TransferTarget[];
  open: (cell: Cell) => void;
  share: (cell: Cell) => void;
  openHistory: (cell: Cell) => void;
  editSettings: (cell: Cell) => void;
};

/** What a cell's menu offers on this page; every change goes through the scene's store. */
export function cellActions({ store, sections, chrome, targets, open, share, openHistory, editSettings }: CellActionsContext, cell: Cell): CellMenuActions {
  const section = sections.find((s) => s.cells.some((c) => c.id === cell.id));
  const toTop = section ? moveToSectionEdge(section.cells, cell.id, "top") : null;
  const toBottom = section ? moveToSectionEdge(section.cells, cell.id, "bottom") : null;
  return {
    onOpen: open,
    onDownloadPdf: (c: Cell) => downloadPdf({ serverBaseUrl: getServerBase(), authToken: getSessionToken() }, c),
    onDownloadData: (c: Cell) => downloadSpreadsheet({ serverBaseUrl: getServerBase(), authToken: getSessionToken() }, c),
    onResize: (c: Cell, size: CellSize) => resizeCell(store, c, size),
    onToggleHideTitle: (c: Cell, hide: boolean) => store.setViewConfig(c, (viewConfig) => ({ ...viewConfig, hide_title: hide })),
    onToggleInteractive: (c: Cell, on: boolean) => store.setViewConfig(c, (viewConfig) => ({ ...viewConfig, interactive: on })),
    onToggleShareHidden: (c: Cell, hide: boolean) => store.setShareHidden(c, hide),
    onMoveLayer: (c: Cell, value: string | null) => void store.moveLayer(c, value),
    layerDestinations: chrome.layerDestinations,
    onShareByLink: (c: Cell) => store.shareByLink(c.id, copyText),
    onResetShareLink: (c: Cell) => store.resetShareLink(c.id, copyText),
    onUnshareLink: (c: Cell) => store.unshareLink(c.id),
    onShare: share,
    onTransferAsset: (c: Cell, targetId: string, mode: "copy" | "move") => store.transfer(c, targetId, mode),
    transferTargets: targets,
    onOpenHistory: openHistory,
    onRemove: (c: Cell) => store.remove(c.id),
    onEditAsset: cell.type === "tovrel/scene" ? undefined : editSettings,
    onMoveToEdge: (_cell: Cell, top: boolean) => {
      const order = top ? toTop : toBottom;
      if (order) store.reorder(order);
    },
    canMoveToTop: toTop !== null,
    canMoveToBottom: toBottom !== null,
  };
}
