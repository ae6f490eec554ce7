import { useEffect, useState } from "react";
import { providersApi } from "../lib/api/cells";
import { scenesApi } from "../lib/api/scenes";
import { transferTargets, type TransferTarget } from "./sceneModel";

/** The world's other scenes a cell can be copied or moved to; the world's providers are fetched ahead. */
export function useTransferTargets(worldId: string | null, sceneId: string): TransferTarget[] {
  const [targets, setTargets] = useState<TransferTarget[]>([]);
  useEffect(() => {
    if (!worldId) return;
    let live = true;
    scenesApi.children(worldId).then(
      (list) => live && setTargets(transferTargets(list, sceneId)),
      () => live && setTargets([]),
    );
    void providersApi.prefetch(worldId);
    return () => {
      live = false;
    };
  }, [worldId, sceneId]);
  return targets;
}
