import type { PendingJob, Scene } from "../lib/types";
import { InterimSceneView } from "./InterimSceneView";

export type ScenePageProps = {
  sceneId: string;
  worldId: string;
  onOpenSidebar: () => void;
  sidebarCollapsed: boolean;
  initialPendingJob: PendingJob | null;
  onSceneChange: (scene: Scene) => void;
  world: Scene | null;
  worldScenes: Scene[] | null;
  onOpenScene: (scene: Scene) => void;
  onOpenActivity: () => void;
  onOpenFromActivity: (sceneId: string, open: { asset?: string | null; job?: string | null }) => void;
  onAsk: (job: PendingJob) => void;
};

// Stand-in until the scene page is built: the scene's name and its cells, live.
export function ScenePage({ sceneId, world, worldScenes, onOpenSidebar }: ScenePageProps) {
  const scene = world?.id === sceneId ? world : (worldScenes ?? []).find((candidate) => candidate.id === sceneId);
  if (!scene) return null;
  return (
    <>
      <button type="button" className="scene-nav-pill scene-nav-drawer" onClick={onOpenSidebar}>
        Show scenes
      </button>
      <InterimSceneView scene={scene} />
    </>
  );
}
