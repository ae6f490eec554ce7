import { useMemo, type ReactElement } from "react";
import { openAppLink } from "../lib/addresses";
import { uploadsApi } from "../uploads";
import { useResolvedTheme } from "../lib/appearance";
import { getServerBase, getSessionToken } from "../lib/server";
import type { Cell } from "../lib/types";
import { pushQueryParam } from "../lib/urlState";
import type { CellContextValue } from "./CellContext";
import type { CellSize } from "./cellSize";

const openLink = (address: string) => void openAppLink(address);

/** What a tile or the sheet tells the cell content inside it: the service, the scene and how to open things. */
export function useCellContextValue(
  sceneId: string | null,
  renderContextMenu?: (cell: Cell, size: CellSize) => ReactElement | null,
): CellContextValue {
  const theme = useResolvedTheme();
  return useMemo<CellContextValue>(
    () => ({
      serverBaseUrl: getServerBase(),
      authToken: getSessionToken(),
      theme,
      sceneId,
      uploadFile: (file, options) => uploadsApi.upload(file, options?.onProgress),
      openRun: (jobId) => pushQueryParam("job", jobId),
      openLink,
      ...(renderContextMenu ? { renderContextMenu } : {}),
    }),
    [theme, sceneId, renderContextMenu],
  );
}
