// Saves of one cell's settings run one after another, so an earlier answer can never land after a
// later change and undo it on screen.

export class CellSaves {
  private readonly chains = new Map<string, Promise<void>>();

  busy(cellId: string): boolean {
    return this.chains.has(cellId);
  }

  /** Runs the job after every earlier job of the same cell; jobs handle their own failures. */
  run(cellId: string, job: () => Promise<void>): Promise<void> {
    // The job reported its own failure; the chain only has to go on to the next save.
    const next = (this.chains.get(cellId) ?? Promise.resolve()).then(job).catch(() => undefined);
    this.chains.set(cellId, next);
    void next.then(() => {
      if (this.chains.get(cellId) === next) this.chains.delete(cellId);
    });
    return next;
  }
}
