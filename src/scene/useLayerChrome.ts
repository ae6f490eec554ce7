import { useCallback, useEffect, useRef, useState } from "react";
import { scenesApi } from "../lib/api/scenes";
import type { Cell } from "../lib/types";
import { conversationKey, EMPTY_CHROME, readChrome, type LayerAudience, type LayerChrome } from "./layers";

/**
 * The scene's layers and who sees each, loaded again when the scene's conversation cells change;
 * an answer that a newer load or the page's leaving overtook is dropped.
 */
export function useLayerChrome(sceneId: string, cells: readonly Cell[]) {
  const [chrome, setChrome] = useState<LayerChrome>(EMPTY_CHROME);
  const [audiences, setAudiences] = useState<LayerAudience | null>(null);
  const chromeLoad = useRef(0);
  const talkKey = conversationKey(cells);
  const loadChrome = useCallback(() => {
    const load = ++chromeLoad.current;
    let gone = false;
    const current = () => !gone && load === chromeLoad.current;
    scenesApi.layerChrome(sceneId).then(
      (answer) => current() && setChrome(readChrome(answer)),
      () => current() && setChrome(EMPTY_CHROME),
    );
    scenesApi.layerAudiences(sceneId).then(
      (answer) => current() && setAudiences(answer as LayerAudience),
      () => current() && setAudiences(null),
    );
    return () => {
      gone = true;
    };
  }, [sceneId]);
  useEffect(() => loadChrome(), [loadChrome, talkKey]);
  return { chrome, audiences, loadChrome };
}
