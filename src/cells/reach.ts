// What a cell reads and what it may do there: the service's view, the rules sent back, the
// sentence that sums it up, and the one-at-a-time saving of changes.

export type ReachEffect = "runs" | "asks" | "off";

export type ReachOp = {
  path: string;
  label: string;
  // "runs", "asks" or "off"; anything else the service may add is drawn as no button pressed.
  effect: string;
  when?: string | null;
  revision?: string | number | null;
  inherited?: string | null;
  noRuns?: string | null;
  stale?: boolean;
};

export type ReachTarget = {
  value: string;
  name: string;
  kind: string;
  address?: string | null;
  broken?: boolean;
  ops: ReachOp[];
};

export type CellReach = {
  reads: ReachTarget[];
  slots: { label: string; name: string | null }[];
  code: { name: string; address: string }[];
  grants: string[];
  reachedBy: { id: string; name: string; via: string }[];
  limits: boolean;
  editable: boolean;
  offers: { value: string; name: string; kind: string; refuse?: string | null }[];
};

export type ReachRule = "off" | { runs: true; when?: string; revision?: string | number };

export type ReachBody = { reads: string[]; ops: Record<string, ReachRule> };

/** A change as the person made it; it is turned into a body only against the view it will replace. */
export type ReachIntent =
  | { kind: "set"; target: string; path: string; change: { effect?: ReachEffect; when?: string } }
  | { kind: "stop"; target: string }
  | { kind: "add"; value: string };

const list = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/** The service's answer with every list present, so drawing never trips on a missing key. */
export function readReach(raw: unknown): CellReach {
  const view = (raw !== null && typeof raw === "object" ? raw : {}) as Partial<CellReach>;
  return {
    reads: list<ReachTarget>(view.reads).map((target) => ({ ...target, ops: list<ReachOp>(target.ops) })),
    slots: list(view.slots),
    code: list(view.code),
    grants: list(view.grants),
    reachedBy: list(view.reachedBy),
    limits: view.limits === true,
    editable: view.editable === true,
    offers: list(view.offers),
  };
}

export function isEmptyReach(view: CellReach): boolean {
  return !view.limits && [view.reads, view.slots, view.code, view.grants, view.reachedBy].every((entries) => entries.length === 0);
}

export function reachRule(op: ReachOp): ReachRule | undefined {
  if (op.inherited) return undefined;
  if (op.effect === "off") return "off";
  if (op.effect !== "runs") return undefined;
  const rule: { runs: true; when?: string; revision?: string | number } = { runs: true };
  const when = (op.when ?? "").trim();
  if (when) rule.when = when;
  if (op.revision !== undefined && op.revision !== null) rule.revision = op.revision;
  return rule;
}

export const opKey = (target: string, path: string) => `${target}/${path}`;

export function reachOps(view: CellReach, leaveOut?: string): Record<string, ReachRule> {
  const ops: Record<string, ReachRule> = {};
  for (const target of view.reads) {
    if (target.value === leaveOut) continue;
    for (const op of target.ops) {
      const rule = reachRule(op);
      if (rule !== undefined) ops[opKey(target.value, op.path)] = rule;
    }
  }
  return ops;
}

/** The body that makes the change on top of this view, or null when it no longer applies to it. */
export function reachBody(view: CellReach, intent: ReachIntent): ReachBody | null {
  const reads = view.reads.map((target) => target.value);
  if (intent.kind === "stop") {
    if (!reads.includes(intent.target)) return null;
    return { reads: reads.filter((value) => value !== intent.target), ops: reachOps(view, intent.target) };
  }
  if (intent.kind === "add") {
    const offer = view.offers.find((entry) => entry.value === intent.value);
    if (!offer || offer.refuse || reads.includes(intent.value)) return null;
    return { reads: [...reads, intent.value], ops: reachOps(view) };
  }
  const op = view.reads.find((target) => target.value === intent.target)?.ops.find((entry) => entry.path === intent.path);
  if (!op) return null;
  const changed: ReachOp = { ...op, ...intent.change, inherited: null };
  if (intent.change.effect !== undefined && intent.change.effect === op.effect) return null;
  if (intent.change.when !== undefined && intent.change.when === (op.when ?? "")) return null;
  const ops = reachOps(view);
  const rule = reachRule(changed);
  const key = opKey(intent.target, intent.path);
  if (rule === undefined) delete ops[key];
  else ops[key] = rule;
  return { reads, ops };
}

const count = (k: number, word: string) => `${k} ${word}${k === 1 ? "" : "s"}`;

export function reachSentence(view: CellReach): string {
  const parts: string[] = [];
  const live = view.reads.filter((target) => !target.broken);
  const isLayer = (target: ReachTarget) => target.kind.startsWith("Layer") || target.value.startsWith("scn_");
  const layers = live.filter(isLayer).length;
  const cells = live.length - layers;
  const ops = live.flatMap((target) => target.ops);
  if (view.limits) {
    const reads = [cells ? count(cells, "cell") : "", layers ? count(layers, "layer") : ""].filter(Boolean);
    parts.push(reads.length ? `Also reads ${reads.join(" and ")}.` : "Only its own layer.");
    if (ops.length) {
      const runs = ops.filter((op) => op.effect === "runs").length;
      const asks = ops.filter((op) => op.effect === "asks").length;
      parts.push(`${runs} ${runs === 1 ? "op runs" : "ops run"} without asking, ${asks} ${asks === 1 ? "asks" : "ask"} first.`);
    }
  } else {
    if (view.code.length) parts.push(`Its formula reads ${count(view.code.length, "cell")}.`);
    const names = view.slots.map((slot) => slot.name).filter((name): name is string => Boolean(name));
    if (names.length) parts.push(`Uses ${names.join(", ")}.`);
    if (view.grants.length) parts.push(`${count(view.grants.length, "tool")} can run without asking.`);
  }
  const broken = view.reads.length - live.length;
  if (broken) parts.push(`${count(broken, "target")} deleted.`);
  return parts.join(" ");
}

/**
 * Sends changes one at a time: a change made while a save runs waits and is built on the answer
 * that save brings back, so two quick changes never undo each other. After `close`, answers are
 * dropped (the panel shows another cell by then).
 */
export class ReachSaver {
  private waiting: ReachIntent[] = [];
  private busy = false;
  private closed = false;

  constructor(
    private view: CellReach,
    private readonly send: (body: ReachBody) => Promise<unknown>,
    private readonly onAnswer: (view: CellReach) => void,
    private readonly onError: (error: unknown) => void,
  ) {}

  get saving(): boolean {
    return this.busy;
  }

  push(intent: ReachIntent): void {
    if (this.closed) return;
    this.waiting.push(intent);
    void this.pump();
  }

  close(): void {
    this.closed = true;
    this.waiting = [];
  }

  private async pump(): Promise<void> {
    if (this.busy) return;
    this.busy = true;
    try {
      for (let intent = this.waiting.shift(); intent && !this.closed; intent = this.waiting.shift()) {
        const body = reachBody(this.view, intent);
        if (!body) continue;
        try {
          const answer = readReach(await this.send(body));
          if (this.closed) return;
          this.view = answer;
          this.onAnswer(answer);
        } catch (error) {
          if (!this.closed) this.onError(error);
        }
      }
    } finally {
      this.busy = false;
    }
  }
}
