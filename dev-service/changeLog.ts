// A scene's change log: every edit gets a new head, and a client that knows an older head can be
// told just what changed since. Heads are opaque to clients; they carry an epoch so that a head
// remembered from before a restart or reset never matches a head of the new log.

export interface ChangeSet {
  changed: string[];
  removed: string[];
  scene: boolean;
}

interface Entry {
  head: string;
  changed: string[];
  removed: string[];
  scene: boolean;
}

export class ChangeLog {
  private entries: Entry[] = [];
  private baseHead: string;
  private seq = 0;

  constructor(
    private readonly epoch: string,
    private readonly limit = 500,
  ) {
    this.baseHead = this.nextHead();
  }

  get head(): string {
    return this.entries.length ? this.entries[this.entries.length - 1].head : this.baseHead;
  }

  record(change: Partial<ChangeSet>): string {
    const entry: Entry = {
      head: this.nextHead(),
      changed: [...(change.changed ?? [])],
      removed: [...(change.removed ?? [])],
      scene: change.scene ?? false,
    };
    this.entries.push(entry);
    while (this.entries.length > this.limit) this.baseHead = this.entries.shift()!.head;
    return entry.head;
  }

  // The net effect of every change after `head`, or null when the head is not one this log can
  // answer from (foreign, from another epoch, or dropped off the end): the caller sends a snapshot.
  since(head: string): ChangeSet | null {
    let start: number;
    if (head === this.baseHead) start = 0;
    else {
      const at = this.entries.findIndex((entry) => entry.head === head);
      if (at < 0) return null;
      start = at + 1;
    }
    const state = new Map<string, "changed" | "removed">();
    let scene = false;
    for (const entry of this.entries.slice(start)) {
      for (const id of entry.changed) {
        state.delete(id);
        state.set(id, "changed");
      }
      for (const id of entry.removed) {
        state.delete(id);
        state.set(id, "removed");
      }
      scene ||= entry.scene;
    }
    const changed: string[] = [];
    const removed: string[] = [];
    for (const [id, what] of state) (what === "changed" ? changed : removed).push(id);
    return { changed, removed, scene };
  }

  private nextHead(): string {
    this.seq += 1;
    return `${this.epoch}.${this.seq.toString(36)}`;
  }
}
