/** Leaves the client for another page of the same service, without a new history entry. */
export function replaceLocation(url: string): void {
  window.location.replace(url);
}

/** Leaves the client for another page, as a new history entry. */
export function openLocation(url: string): void {
  window.location.assign(url);
}
