import { useCallback, useEffect, useRef, useState, type DragEvent } from "react";
import { uploadFile } from "../cells/upload";
import type { Cell } from "../lib/types";
import type { PendingUpload } from "./PendingUploads";

export type SceneFileDropOptions = {
  baseUrl: string;
  authToken: string | null;
  sceneId: string | null | undefined;
  enabled: boolean;
  onAdded: (cell: Cell) => void;
};

const hasFiles = (event: DragEvent) => Array.from(event.dataTransfer?.types ?? []).includes("Files");

// Stand-in until dropping files on a scene is built whole: dropped and pasted files are uploaded
// into the scene one by one with the shared upload, each shown while it runs or after it failed.
export function useSceneFileDrop({ baseUrl, authToken, sceneId, enabled, onAdded }: SceneFileDropOptions) {
  const [dragging, setDragging] = useState(false);
  const [pending, setPending] = useState<PendingUpload[]>([]);
  const depth = useRef(0);
  const added = useRef(onAdded);
  added.current = onAdded;
  const on = enabled && !!sceneId;

  const upload = useCallback(
    async (files: File[]) => {
      for (const file of files) {
        const id = crypto.randomUUID();
        const update = (change: Partial<PendingUpload>) => setPending((list) => list.map((row) => (row.id === id ? { ...row, ...change } : row)));
        setPending((list) => [...list, { id, name: file.name, size: file.size, progress: 0 }]);
        try {
          const result = await uploadFile(file, { baseUrl, authToken, sceneId }, (progress) => update({ progress }));
          setPending((list) => list.filter((row) => row.id !== id));
          if (result.assetId) added.current({ id: result.assetId, type: "tovrel/file", name: result.name });
        } catch (failure) {
          update({ error: failure instanceof Error ? failure.message : String(failure) });
        }
      }
    },
    [baseUrl, authToken, sceneId],
  );

  useEffect(() => {
    if (!on) return;
    const paste = (event: ClipboardEvent) => {
      const target = event.target as HTMLElement | null;
      if (target?.closest("input, textarea, [contenteditable='true'], [contenteditable='']")) return;
      const files = Array.from(event.clipboardData?.files ?? []);
      if (files.length > 0) void upload(files);
    };
    window.addEventListener("paste", paste);
    return () => window.removeEventListener("paste", paste);
  }, [on, upload]);

  const dropProps = {
    onDragEnter: (event: DragEvent) => {
      if (!on || !hasFiles(event)) return;
      depth.current += 1;
      setDragging(true);
    },
    onDragOver: (event: DragEvent) => {
      if (on && hasFiles(event)) event.preventDefault();
    },
    onDragLeave: (event: DragEvent) => {
      if (!on || !hasFiles(event)) return;
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setDragging(false);
    },
    onDrop: (event: DragEvent) => {
      if (!on || !hasFiles(event)) return;
      event.preventDefault();
      depth.current = 0;
      setDragging(false);
      void upload(Array.from(event.dataTransfer.files));
    },
  };

  const dismiss = useCallback((id: string) => setPending((list) => list.filter((row) => row.id !== id || !row.error)), []);
  return { dragging, pending, dropProps, dismiss };
}
