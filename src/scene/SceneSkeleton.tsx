/** The page's shape while the scene's first answer is on its way. */
export function SceneSkeleton() {
  return (
    <div className="scene-skel" aria-hidden="true">
      <div className="scene-skel-section">
        <div className="skel skel-line short" />
        <div className="scene-skel-jobs">
          <div className="skel skel-job" />
          <div className="skel skel-job" />
          <div className="skel skel-job" />
        </div>
      </div>
      <div className="scene-skel-section">
        <div className="skel skel-line short" />
        <div className="scene-skel-grid">
          {[0, 1, 2, 3, 4, 5].map((n) => (
            <div key={n} className="skel skel-tile" />
          ))}
        </div>
      </div>
    </div>
  );
}
