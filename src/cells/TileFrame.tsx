import { useEffect, useMemo, useRef, useState } from "react";
import type { Cell } from "../lib/types";
import { useCanvasLanguage } from "./canvasLanguage";
import { cellFrameUrl, isRenderAddress, keepsOwnNavigation, withQueryParam } from "./cellFrame";
import type { Anchor } from "../conversationModel/anchors";
import { useCellContext } from "./CellContext";
import type { CellSize } from "./cellSize";
import { useFrameLinks } from "./frameChrome";
import { FRAME_SANDBOX, postToFrame, useFrameMessages } from "./frameMessages";
import { FromService } from "../ui/FromService";


/** A framed cell on a tile: the service's page in a sandbox, with a tap layer unless interactive. */
export function TileFrame(props: Parameters<typeof TilePage>[0]) {
  return (
    <FromService>
      <TilePage {...props} />
    </FromService>
  );
}

function TilePage({
  asset,
  size,
  onClick,
  interactive,
  selectMode = false,
  anchors = [],
  onToggleAnchor,
}: {
  asset: Cell;
  size: CellSize;
  onClick?: () => void;
  interactive?: boolean;
  selectMode?: boolean;
  anchors?: Anchor[];
  onToggleAnchor?: (anchor: Anchor) => void;
}) {
  const context = useCellContext();
  const frame = useRef<HTMLIFrameElement>(null);
  const frameUrl = cellFrameUrl(asset, context);
  const src = isRenderAddress(frameUrl) ? withQueryParam(frameUrl, "cell", "tile") : frameUrl;
  const [loadedSrc, setLoadedSrc] = useState<string | null>(null);
  const loaded = loadedSrc === src;
  const [language] = useCanvasLanguage(asset.id);
  const isInteractive = interactive ?? Boolean(asset.view_config?.interactive);

  const selected = useMemo(
    () => anchors.filter((a) => a.asset_id === asset.id && a.anchor).map((a) => ({ anchor: a.anchor, label: a.name ?? "" })),
    [anchors, asset.id],
  );
  const links = useFrameLinks(frame, keepsOwnNavigation(asset) ? null : context.openLink);

  useFrameMessages(frame, (data) => {
    if (data.type !== "tovrel:anchorTap" || !onToggleAnchor) return;
    if (typeof data.anchor !== "string" || !data.anchor) {
      onToggleAnchor({ asset_id: asset.id });
      return;
    }
    const target = typeof data.target_asset_id === "string" ? data.target_asset_id : data.targetAssetId;
    onToggleAnchor({ asset_id: asset.id, anchor: data.anchor, ...(typeof target === "string" && target ? { target_asset_id: target } : {}) });
  });

  useEffect(() => {
    if (loaded) postToFrame(frame.current, { type: "tovrel:setMode", on: selectMode });
  }, [loaded, selectMode]);
  useEffect(() => {
    if (loaded) postToFrame(frame.current, { type: "tovrel:setSelected", list: selected });
  }, [loaded, selected]);
  useEffect(() => {
    if (loaded) postToFrame(frame.current, { type: "tovrel:setTranslate", lang: language });
  }, [loaded, language]);

  return (
    <div className={isInteractive ? "wt-webview-wrap interactive" : "wt-webview-wrap"} data-size={size}>
      {loaded ? null : <div className="wt-webview-loading" />}
      <iframe
        key={src}
        ref={frame}
        className={loaded ? "wt-webview-frame painted" : "wt-webview-frame"}
        src={src}
        title={asset.name}
        sandbox={FRAME_SANDBOX}
        loading="lazy"
        scrolling="no"
        referrerPolicy="no-referrer"
        onLoad={() => {
          setLoadedSrc(src);
          links.announce();
        }}
      />
      {isInteractive ? (
        <button
          type="button"
          className="wt-webview-expand"
          aria-label="Expand widget"
          title="Expand"
          onPointerDown={(event) => event.stopPropagation()}
          onClick={onClick}
        />
      ) : selectMode ? null : (
        <button type="button" className="wt-webview-tap" aria-label={asset.name} title={asset.name} onClick={onClick} />
      )}
    </div>
  );
}
