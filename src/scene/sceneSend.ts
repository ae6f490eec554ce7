import type { ComposerMessage } from "../composer/Composer";
import { subscriptionsApi } from "../lib/api/scenes";
import { errorText } from "../lib/apiFetch";
import { scheduleToSubscription } from "../lib/records";
import type { PendingJob } from "../lib/types";
import type { RightColumnAction } from "./rightColumn";
import { namedAnchors, type Anchor } from "./sceneModel";
import type { SceneStore } from "./sceneStore";

export type SceneSendContext = {
  store: SceneStore;
  ready: boolean;
  /** On the world page a message goes to the shell, which asks in its own place. */
  askInShell?: (job: PendingJob) => void;
  selection: readonly Anchor[];
  clearSelection: () => void;
  dispatch: (action: RightColumnAction) => void;
  tellActive: () => void;
};

/** What the composer's message becomes: a schedule of the scene, or a job started beside it. */
export function sceneSend({ store, ready, askInShell, selection, clearSelection, dispatch, tellActive }: SceneSendContext) {
  return async (message: ComposerMessage) => {
    store.setError(null);
    if (!ready) return;
    const options = { ...(message.agent_id ? { agent_id: message.agent_id } : {}), ...(message.is_private ? { is_private: true } : {}) };
    if (askInShell) {
      askInShell({ message: message.message, file_urls: message.file_urls, ...options });
      return;
    }
    const anchors = namedAnchors(selection);
    if (message.schedule) {
      try {
        await subscriptionsApi.create({ scene_id: store.sceneId, ...scheduleToSubscription(message.message, { ...message.schedule, ...(anchors ? { anchors } : {}) }) });
        clearSelection();
        await store.refetch();
      } catch (failure) {
        store.setError(errorText(failure));
        throw failure;
      }
      return;
    }
    dispatch({ type: "send", pending: { message: message.message, file_urls: message.file_urls, ...options, ...(anchors ? { anchors } : {}) } });
    dispatch({ type: "showJobTab" });
    clearSelection();
    tellActive();
  };
}
