import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import flameUrl from "../assets/tovrel-flame.png";
import type { Cell } from "../lib/types";
import { CellTile } from "./CellTile";

type Named = { name?: string | null };

export type LinkPreviewSubject =
  | { kind: "cell"; asset: Cell; sceneId: string; world?: Named | null }
  | { kind: "scene"; tiles: Cell[]; sceneId: string; world?: Named | null; scene: Named; cells: number }
  | { kind: "headline"; title: string; world?: Named | null };

export type LinkPreviewCardProps = {
  subject: LinkPreviewSubject;
  tint?: string | null;
  live?: boolean;
  zoomSource?: string;
};

// The stage is drawn at one fixed width and scaled to the card, so every preview keeps its proportions.
const STAGE_WIDTH = 1200;
const TILE_WIDTH = 358;
const TILE_HEIGHT = 408;
const CELL_CARD_WIDTH = 660;
const SCENE_CARD_WIDTH = 344;
const SCENE_CARD_TURNS = [-2.5, 1.5, -1];

export const cardHeight = (width: number) => Math.round((width * TILE_HEIGHT) / TILE_WIDTH);

/** The root's width and the stage's drawn height, measured now and on every resize. */
function useStageScale() {
  const root = useRef<HTMLDivElement>(null);
  const stage = useRef<HTMLDivElement>(null);
  const [box, setBox] = useState({ width: 0, height: 0 });
  useLayoutEffect(() => {
    const element = root.current;
    if (!element) return;
    const measure = () => {
      const width = element.clientWidth;
      const height = stage.current?.offsetHeight ?? 0;
      setBox((was) => (was.width === width && was.height === height ? was : { width, height }));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    if (stage.current) observer.observe(stage.current);
    return () => observer.disconnect();
  }, []);
  return { root, stage, scale: box.width / STAGE_WIDTH, stageHeight: box.height };
}

function Card({ width, kind, cell, sceneId, live, turn }: { width: number; kind: string; cell?: Cell; sceneId?: string; live: boolean; turn?: number }) {
  const style: CSSProperties & Record<string, string | number> = { width, height: cardHeight(width) };
  if (turn !== undefined) style["--r"] = `${turn}deg`;
  return (
    <div className={`link-preview-card ${kind}`} style={style}>
      {live && cell ? (
        <div className="link-preview-tile" style={{ width: TILE_WIDTH, height: TILE_HEIGHT, transform: `scale(${width / TILE_WIDTH})`, transformOrigin: "0 0" }}>
          <CellTile asset={cell} sceneId={sceneId} size="large" readOnly />
        </div>
      ) : null}
    </div>
  );
}

const worldName = (world: Named | null | undefined) => (world?.name ? world.name : null);

export function LinkPreviewCard({ subject, tint, live = false, zoomSource }: LinkPreviewCardProps) {
  const { root, stage, scale, stageHeight } = useStageScale();
  const tinted = typeof tint === "string" && /^[0-9a-fA-F]{6}$/.test(tint);
  const world = worldName(subject.world);

  let body: ReactNode;
  if (subject.kind === "cell") {
    body = (
      <>
        {world ? (
          <div className="link-preview-where column">
            <b>{world}</b>
          </div>
        ) : null}
        <Card width={CELL_CARD_WIDTH} kind="closer" cell={subject.asset} sceneId={subject.sceneId} live={live} />
      </>
    );
  } else if (subject.kind === "scene") {
    const sceneName = subject.scene.name ?? "";
    const tiles: (Cell | undefined)[] = subject.tiles.length > 0 ? subject.tiles.slice(0, 3) : [undefined, undefined, undefined];
    body = (
      <>
        <div className="link-preview-where line">
          {world && world !== sceneName ? <b>{world}</b> : null}
          <span>{sceneName}</span>
          {subject.cells > 0 ? <span>{` · ${subject.cells} ${subject.cells === 1 ? "cell" : "cells"}`}</span> : null}
        </div>
        <div className="link-preview-board">
          {tiles.map((cell, index) => (
            <Card key={cell?.id ?? `empty-${index}`} width={SCENE_CARD_WIDTH} kind="board" cell={cell} sceneId={subject.sceneId} live={live} turn={SCENE_CARD_TURNS[index]} />
          ))}
        </div>
      </>
    );
  } else {
    body = (
      <div className="link-preview-headline">
        {world && world !== subject.title ? <span>{world}</span> : null}
        <span>{subject.title}</span>
      </div>
    );
  }

  const rootStyle: CSSProperties & Record<string, string | number> = stageHeight > 0 && scale > 0 ? { height: stageHeight * scale } : {};
  if (tinted) rootStyle["--lp-tint"] = `#${tint}`;
  return (
    <div ref={root} className={tinted ? "link-preview tinted" : "link-preview"} data-zoom-source={zoomSource} style={rootStyle}>
      <div ref={stage} className="link-preview-stage" style={{ width: STAGE_WIDTH, transform: `scale(${scale})`, transformOrigin: "0 0" }}>
        {body}
        <div className="link-preview-sig">
          <img src={flameUrl} alt="" />
          <span>tovrel</span>
        </div>
      </div>
    </div>
  );
}

/** The same card under the name the design pages use. */
export const LinkPreview = LinkPreviewCard;
