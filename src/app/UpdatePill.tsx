// Placeholder for the update status pill. The updater (periodic checks, download, install) is
// built with the host bridge screens; until then there is never an update to show.
export function UpdatePill() {
  return null;
}
