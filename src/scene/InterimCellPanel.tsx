import { useEffect, useMemo, useRef, useState } from "react";
import { AssetExperienceFrame } from "../cells/AssetExperienceFrame";
import { useCanvasLanguage } from "../cells/canvasLanguage";
import { cellFrameUrl, isFramedCell, keepsOwnNavigation, withQueryParam } from "../cells/cellFrame";
import { CellContext, type CellContextValue } from "../cells/CellContext";
import { CellToolbar } from "../cells/CellToolbar";
import { hasExperience, isFindableCell, isNoteCell } from "../cells/experiences";
import { FindBar, FindRail } from "../cells/FindBar";
import { useFrameChrome, useFrameLinks } from "../cells/frameChrome";
import { FRAME_SANDBOX, postToFrame } from "../cells/frameMessages";
import { SimpleMarkdownView } from "../cells/MarkdownView";
import { useCellFind, useFrameFind, usePageFind, type CellFind } from "../cells/useCellFind";
import { useCellToolbar } from "../cells/useCellToolbar";
import { actionsApi } from "../lib/api/cells";
import { openAppLink } from "../lib/addresses";
import { getResolvedTheme } from "../lib/appearance";
import { cellFields } from "../lib/records";
import { getServerBase, getSessionToken } from "../lib/server";
import type { Cell } from "../lib/types";
import { pushQueryParam } from "../lib/urlState";
import { useEscapeLayer } from "../ui/escapeLayers";

// The interim workspace's open cell until the cell sheet is built: a note or to-do list in its
// experience frame, a framed cell in the service's page with its toolbar, anything else as text;
// each with find.

const openLink = (address: string) => void openAppLink(address);

function SheetFrame({ cell, sceneId, find }: { cell: Cell; sceneId: string; find: CellFind }) {
  const frame = useRef<HTMLIFrameElement>(null);
  const src = withQueryParam(cellFrameUrl(cell, { serverBaseUrl: getServerBase(), authToken: getSessionToken(), theme: getResolvedTheme() }), "chrome", "host");
  const insets = useMemo(() => ({ top: 8, right: 48 }), []);
  const chrome = useFrameChrome(frame, { src, insets });
  const links = useFrameLinks(frame, keepsOwnNavigation(cell) ? null : openLink);
  const [language] = useCanvasLanguage(cell.id);
  useFrameFind(find, frame);
  const translate = useRef(language);
  translate.current = language;
  useEffect(() => postToFrame(frame.current, { type: "tovrel:setTranslate", lang: language }), [language]);
  const runAction = useMemo(() => (actionId: string) => actionsApi.run(cell.id, actionId, { sceneId }), [cell.id, sceneId]);
  const toolbar = useCellToolbar({ asset: cell, page: chrome, runAction });
  return (
    <>
      <div className="interim-cell-toolbar" role="toolbar" aria-label="Cell toolbar">
        <CellToolbar toolbar={toolbar} buttonClassName="interim-cell-button" />
      </div>
      <iframe
        key={src}
        ref={frame}
        className="interim-cell-frame"
        src={src}
        title={cell.name}
        sandbox={FRAME_SANDBOX}
        referrerPolicy="no-referrer"
        onLoad={() => {
          chrome.announce();
          links.announce();
          postToFrame(frame.current, { type: "tovrel:setTranslate", lang: translate.current });
        }}
      />
    </>
  );
}

function PageView({ cell, find }: { cell: Cell; find: CellFind }) {
  const [root, setRoot] = useState<HTMLDivElement | null>(null);
  usePageFind(find, root);
  const content = cellFields(cell).content;
  return (
    <div ref={setRoot} style={{ display: "contents" }}>
      <SimpleMarkdownView content={typeof content === "string" ? content : (cell.description ?? "")} />
    </div>
  );
}

export function InterimCellPanel({ cell, sceneId, onClose }: { cell: Cell; sceneId: string; onClose: () => void }) {
  const context = useMemo<CellContextValue>(
    () => ({
      serverBaseUrl: getServerBase(),
      authToken: getSessionToken(),
      theme: getResolvedTheme(),
      sceneId,
      openRun: (jobId) => pushQueryParam("job", jobId),
      openLink,
    }),
    [sceneId],
  );
  const find = useCellFind(cell.id, isFindableCell(cell));
  useEscapeLayer(true, onClose);
  const experience = hasExperience(cell);
  const framed = !experience && isFramedCell(cell);

  return (
    <CellContext.Provider value={context}>
      <section className="interim-cell" role="dialog" aria-label={cell.name}>
        <header>
          <h4>{cell.name}</h4>
          {find.query !== null && !framed ? <FindBar find={find} /> : null}
          <button type="button" onClick={onClose}>
            Close
          </button>
        </header>
        <div className="interim-cell-body">
          {experience ? (
            <AssetExperienceFrame
              asset={cell}
              size="fullscreen"
              autoFocus
              onFindTarget={isNoteCell(cell) ? find.attach : undefined}
              onFindResult={find.report}
              onFindOpen={find.open}
            />
          ) : framed ? (
            <SheetFrame cell={cell} sceneId={sceneId} find={find} />
          ) : (
            <PageView cell={cell} find={find} />
          )}
          <FindRail find={find} />
        </div>
      </section>
    </CellContext.Provider>
  );
}
