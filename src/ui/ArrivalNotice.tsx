import type { Arrival } from "../lib/types";

// The sidebar card telling the user they were added to a world or scene.

/** The arrival with the greatest `added_at` (as text); on a tie the earlier one. */
export function newestArrival(arrivals: readonly Arrival[]): Arrival | null {
  let newest: Arrival | null = null;
  for (const arrival of arrivals) {
    if (newest === null || (arrival.added_at ?? "") > (newest.added_at ?? "")) newest = arrival;
  }
  return newest;
}

type Props = {
  arrivals: Arrival[];
  onOpen: (arrival: Arrival) => void;
  onDismiss: (arrival: Arrival) => void;
  onMore: () => void;
};

export function ArrivalNotice({ arrivals, onOpen, onDismiss, onMore }: Props) {
  const newest = newestArrival(arrivals);
  if (!newest) return null;
  const place =
    newest.scene_id === newest.world_id ? (
      <strong>{newest.world_name}</strong>
    ) : (
      <>
        <strong>{newest.scene_name}</strong> in {newest.world_name}
      </>
    );
  const more = arrivals.length - 1;
  return (
    <div className="arrival-notice" role="status">
      <p className="arrival-notice-text">
        {newest.added_by_name ? (
          <>
            {newest.added_by_name} added you to {place}
          </>
        ) : (
          <>You were added to {place}</>
        )}
      </p>
      <div className="arrival-notice-actions">
        <button type="button" className="arrival-notice-open" onClick={() => onOpen(newest)}>
          Open
        </button>
        {more > 0 ? (
          <button type="button" className="arrival-notice-more" onClick={onMore}>
            +{more} more
          </button>
        ) : null}
        <button
          type="button"
          className="arrival-notice-close"
          aria-label="Dismiss"
          title="Dismiss"
          onClick={() => onDismiss(newest)}
        >
          <svg viewBox="0 0 24 24" width="12" height="12" aria-hidden="true">
            <path d="M18 6 6 18M6 6l12 12" fill="none" stroke="currentColor" strokeWidth="2.2" strokeLinecap="round" />
          </svg>
        </button>
      </div>
    </div>
  );
}
