import { createContext, useContext, type ReactElement } from "react";
import type { Cell } from "../lib/types";
import type { CellSize } from "./cellSize";

/** Where the service is, who the user is, which scene a cell is in and how to open things. */
export type CellContextValue = {
  serverBaseUrl?: string;
  authToken?: string | null;
  theme?: "light" | "dark";
  sceneId?: string | null;
  uploadFile?: (file: File, options?: { onProgress?: (fraction: number) => void }) => Promise<{ url: string; name: string; size: number }>;
  openRun?: (jobId: string) => void;
  openLink?: (address: string) => void;
  renderContextMenu?: (cell: Cell, size: CellSize) => ReactElement | null;
};

export const CellContext = createContext<CellContextValue>({});

export function useCellContext(): CellContextValue {
  return useContext(CellContext);
}
