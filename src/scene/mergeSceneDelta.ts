import { isPlainRecord } from "../lib/records";
import type { Cell, FullScene, SceneDelta } from "../lib/types";

/** A scene snapshot as the page keeps it: before the first answer it may hold nothing but cells. */
export type SceneSnapshot = Partial<FullScene> & { assets: Cell[] };


/**
 * Takes a change set from the service into a snapshot, leaving both untouched. A known cell keeps
 * its place in the list and is replaced whole; a new one goes to the end.
 */
export function mergeSceneDelta(snapshot: SceneSnapshot | null | undefined, delta: SceneDelta): SceneSnapshot {
  const result: SceneSnapshot = { ...snapshot, assets: [] };
  const cells = new Map<string, Cell>();
  for (const cell of delta.kind === "snapshot" ? [] : (snapshot?.assets ?? [])) cells.set(cell.id, cell);
  for (const cell of delta.assets?.changed ?? []) cells.set(cell.id, cell);
  for (const id of delta.assets?.removed ?? []) cells.delete(id);
  result.assets = [...cells.values()];
  if (isPlainRecord(delta.scene)) Object.assign(result, delta.scene);
  if (delta.members !== undefined) result.members = delta.members as unknown[];
  if (delta.jobs !== undefined) result.jobs = delta.jobs as unknown[];
  if (delta.jobCounts !== undefined) result.jobCounts = delta.jobCounts as FullScene["jobCounts"];
  if (delta.children !== undefined) result.scenes = delta.children as FullScene["scenes"];
  result.state_hash = delta.head;
  return result;
}
