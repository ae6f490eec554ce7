// Stand-in until the world's activity page is built.
export function WorldActivityPage({
  worldName,
}: {
  worldId: string;
  worldName: string;
  onOpenScene: (sceneId: string, open?: { asset?: string | null; job?: string | null }) => void;
  onOpenSidebar: () => void;
  sidebarCollapsed: boolean;
}) {
  return (
    <section className="world-activity-standin" aria-label="Activity">
      <h2>Activity in {worldName}</h2>
    </section>
  );
}
