import { useEffect, useMemo, useState, type CSSProperties, type ReactNode } from "react";
import { CanvasLanguagePicker } from "../cells/canvasLanguage";
import { isWebviewCell } from "../cells/cellFrame";
import { CellGrid } from "../cells/CellGrid";
import type { CellMenuActions } from "../cells/CellMenu";
import { CellSheet } from "../cells/CellSheet";
import { SceneIcon } from "../icons/Icon";
import { clearAnchorHash, setSharePageContext } from "../lib/addresses";
import { getServerBase } from "../lib/server";
import type { Cell } from "../lib/types";
import { useQueryParam } from "../lib/urlState";
import { tintStyle } from "../ui/colors";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { ToastHost } from "../ui/ToastHost";
import { assetCount, boardCells, publicMode, sharePathOf, toPublicCells, type PublicScene } from "./publicScene";
import { useLivePublicScene } from "./useLivePublicScene";

/** A scene published to a link, read-only: a full page, a compact card or a board of its first cells. */
export function PublicScenePage({ data }: { data: unknown }) {
  const scene = useLivePublicScene(data);
  return (
    <ContextMenuProvider>
      <ToastHost>{scene ? <PublicScene scene={scene} /> : <NotShown />}</ToastHost>
    </ContextMenuProvider>
  );
}

function NotShown() {
  return (
    <main className="public-scene">
      <p className="muted">Nothing to show here yet.</p>
    </main>
  );
}

const noSelect = () => undefined;

function PublicHead({ scene, iconSize, aside, children }: { scene: PublicScene; iconSize: number; aside?: ReactNode; children?: ReactNode }) {
  return (
    <header className="public-head">
      <span className="public-icon scene-icon" style={tintStyle(scene.tint) as CSSProperties}>
        <SceneIcon name={scene.icon || "cube"} size={iconSize} />
      </span>
      <div>
        <h1>{scene.name}</h1>
        {scene.description ? <p className="muted">{scene.description}</p> : null}
        {children}
      </div>
      {aside}
    </header>
  );
}

function PublicScene({ scene }: { scene: PublicScene }) {
  const [preview] = useQueryParam("preview");
  const mode = publicMode(preview, scene);
  const cells = useMemo(() => toPublicCells(scene.assets), [scene.assets]);
  const [openId, setOpenId] = useState<string | null>(null);

  useEffect(() => {
    const share = sharePathOf(window.location.pathname);
    if (!share) return;
    setSharePageContext({ ...share, open: setOpenId });
    return () => setSharePageContext(null);
  }, []);

  useEffect(() => {
    clearAnchorHash(openId);
  }, [openId]);

  if (mode === "board")
    return (
      <main className="public-scene public-board">
        <CellGrid assets={boardCells(cells)} readOnly onSelect={noSelect} sceneId={scene.id} />
      </main>
    );
  if (mode === "card")
    return (
      <main className="public-scene public-card">
        <PublicHead scene={scene} iconSize={28}>
          <p className="public-count">{assetCount(cells.length)}</p>
        </PublicHead>
        {cells.length > 0 ? <CellGrid assets={cells} readOnly onSelect={noSelect} sceneId={scene.id} /> : <p className="muted">Nothing to show yet.</p>}
      </main>
    );

  const open = cells.find((cell) => cell.id === openId) ?? null;
  const menuFor = (): CellMenuActions => ({ onOpen: (target) => setOpenId(target.id) });
  const sheetMenu = (cell: Cell): CellMenuActions => (isWebviewCell(cell) ? { onOpen: (target) => setOpenId(target.id) } : {});
  return (
    <main className="public-scene public-page">
      <PublicHead scene={scene} iconSize={24} aside={cells.some(isWebviewCell) ? <CanvasLanguagePicker className="public-language" serverBaseUrl={getServerBase()} /> : null} />
      {cells.length > 0 ? (
        <CellGrid assets={cells} readOnly onSelect={(cell) => setOpenId(cell.id)} menuFor={menuFor} sceneId={scene.id} />
      ) : (
        <p className="muted">Nothing to show here yet.</p>
      )}
      <CellSheet asset={open} onClose={() => setOpenId(null)} readOnly menuFor={sheetMenu} sceneId={scene.id} />
    </main>
  );
}
