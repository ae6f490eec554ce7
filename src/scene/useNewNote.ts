import { useRef, useState } from "react";
import { cellsApi } from "../lib/api/cells";
import { errorText } from "../lib/apiFetch";
import { pushQueryParam } from "../lib/urlState";
import type { SceneStore } from "./sceneStore";

/**
 * A new empty note, opened for writing at once. The note made last stays a candidate for removal
 * until its editor reports how it was left: only that note, left empty and closed, goes again.
 */
export function useNewNote(store: SceneStore, openCellId: string | null, enabled: boolean) {
  const [justMade, setJustMade] = useState<string | null>(null);
  const leftNote = useRef<string | null>(null);
  const openNow = useRef(openCellId);
  openNow.current = openCellId;

  const newNote = async () => {
    if (!enabled) return;
    try {
      const made = await cellsApi.create(store.sceneId, {
        name: "Untitled note",
        type: "tovrel/note",
        externalId: "",
        metadata: { content: "", content_updated_at: new Date().toISOString() },
        view_config: { widget_size: 4, widget_rows: 1 },
      });
      await store.refetch();
      setJustMade(made.id);
      leftNote.current = made.id;
      pushQueryParam("asset", made.id);
    } catch (failure) {
      store.setError(errorText(failure));
    }
  };

  // The editor reports an empty note as it is left.
  const dropEmptyNote = () => {
    const note = leftNote.current;
    if (!note || openNow.current === note) return;
    leftNote.current = null;
    store.remove(note);
  };

  return { justMade, forgetJustMade: () => setJustMade(null), newNote, dropEmptyNote };
}
