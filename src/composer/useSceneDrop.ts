// Files dropped or pasted anywhere on a scene's canvas: each is stored and becomes a cell of the
// scene, with a row of progress while it uploads.
import { useCallback, useEffect, useRef, useState, type DragEvent } from "react";
import { errorText } from "../lib/apiFetch";
import { checkUploadSize, runFileUpload, type UploadResult } from "../uploads";
import type { PendingUpload } from "./PendingUploads";
import { uploadSlots } from "./uploadSlots";

export type SceneDropOptions = {
  baseUrl: string;
  authToken: string | null;
  sceneId: string | null | undefined;
  enabled?: boolean;
  onAdded?: (result: UploadResult) => void;
};

export const carriesFiles = (transfer: DataTransfer | null | undefined): boolean =>
  Array.from(transfer?.types ?? []).includes("Files");

/** Whether a paste landed where the person is typing: a field, a text area or editable content. */
export function isEditableTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return !!target.closest("input, textarea, select, [contenteditable=''], [contenteditable='true'], [contenteditable='plaintext-only']");
}

const rowId = () => `${Date.now()}-${Math.random().toString(36).slice(2)}`;

export function useSceneDrop({ baseUrl, authToken, sceneId, enabled = true, onAdded }: SceneDropOptions) {
  const [dragging, setDragging] = useState(false);
  const [pending, setPending] = useState<PendingUpload[]>([]);
  const depth = useRef(0);
  const added = useRef(onAdded);
  added.current = onAdded;
  const active = enabled && !!sceneId;

  const addFiles = useCallback(
    (files: File[]) => {
      if (!sceneId) return;
      for (const file of files) {
        const id = rowId();
        const update = (change: Partial<PendingUpload>) =>
          setPending((rows) => rows.map((row) => (row.id === id ? { ...row, ...change } : row)));
        try {
          checkUploadSize(file);
        } catch (failure) {
          setPending((rows) => [...rows, { id, name: file.name, size: file.size, progress: 0, error: errorText(failure) }]);
          continue;
        }
        setPending((rows) => [...rows, { id, name: file.name, size: file.size, progress: 0 }]);
        uploadSlots
          .run(() => runFileUpload(file, { baseUrl, authToken, sceneId }, (progress) => update({ progress })))
          .then(
            (result) => {
              setPending((rows) => rows.filter((row) => row.id !== id));
              added.current?.(result);
            },
            (failure: unknown) => update({ error: errorText(failure) }),
          );
      }
    },
    [baseUrl, authToken, sceneId],
  );

  useEffect(() => {
    if (!active) return;
    const paste = (event: ClipboardEvent) => {
      if (event.defaultPrevented || isEditableTarget(event.target)) return;
      const files = Array.from(event.clipboardData?.files ?? []);
      if (files.length === 0) return;
      event.preventDefault();
      addFiles(files);
    };
    document.addEventListener("paste", paste);
    return () => document.removeEventListener("paste", paste);
  }, [active, addFiles]);

  const enter = (event: DragEvent) => {
    if (!active || !carriesFiles(event.dataTransfer)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
    depth.current += 1;
    setDragging(true);
  };
  const dropProps = {
    onDragEnter: enter,
    onDragOver: (event: DragEvent) => {
      if (!active || !carriesFiles(event.dataTransfer)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    },
    onDragLeave: (event: DragEvent) => {
      if (!carriesFiles(event.dataTransfer)) return;
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setDragging(false);
    },
    onDrop: (event: DragEvent) => {
      depth.current = 0;
      setDragging(false);
      if (!active || event.defaultPrevented) return;
      event.preventDefault();
      event.stopPropagation();
      addFiles(Array.from(event.dataTransfer?.files ?? []));
    },
  };

  const dismiss = useCallback((id: string) => setPending((rows) => rows.filter((row) => row.id !== id)), []);
  return { dragging, pending, dropProps, dismiss };
}
