export type EmptySceneStarterProps = {
  orgId: string;
  sceneId: string;
  onBrowseAll: () => void;
  onPickProvider: (providerId: string) => void;
  onPromptClick: (prompt: string) => void;
};

// Stand-in until the empty-scene starter is built: one way in, browsing everything that can be added.
export function EmptySceneStarter({ onBrowseAll }: EmptySceneStarterProps) {
  return (
    <div className="empty-scene-starter">
      <p>This scene is empty.</p>
      <button type="button" onClick={onBrowseAll}>
        Browse all
      </button>
    </div>
  );
}
