import type { IdentityChange } from "./SceneTitle";

type Lane = { pending: IdentityChange | null; running: boolean };

export type IdentitySaveHandlers<A> = {
  send: (sceneId: string, change: IdentityChange) => Promise<A>;
  /** `unsent` holds the changes made while this save ran; they go next and must stay on screen. */
  accepted: (sceneId: string, answer: A, unsent: IdentityChange | null) => void;
  refused: (sceneId: string, error: unknown, unsent: IdentityChange | null) => void;
};

/**
 * Name, icon and tint saves of a scene, one at a time: changes made while one is on its way merge
 * (the last value of each key wins) and go together when it is answered, so two quick picks never
 * race and an older answer never lands after a newer one.
 */
export function identitySaves<A>(handlers: IdentitySaveHandlers<A>) {
  const lanes = new Map<string, Lane>();

  const run = async (sceneId: string, lane: Lane) => {
    lane.running = true;
    while (lane.pending) {
      const change = lane.pending;
      lane.pending = null;
      try {
        const answer = await handlers.send(sceneId, change);
        handlers.accepted(sceneId, answer, lane.pending);
      } catch (error) {
        handlers.refused(sceneId, error, lane.pending);
      }
    }
    lane.running = false;
    lanes.delete(sceneId);
  };

  return (sceneId: string, change: IdentityChange): void => {
    let lane = lanes.get(sceneId);
    if (!lane) lanes.set(sceneId, (lane = { pending: null, running: false }));
    lane.pending = { ...lane.pending, ...change };
    if (!lane.running) void run(sceneId, lane);
  };
}

/** An identity change in the scene record's own keys, for showing it before the service answers. */
export function identityFields(change: IdentityChange | null): Record<string, unknown> {
  if (!change) return {};
  return {
    ...(change.name !== undefined ? { name: change.name } : {}),
    ...(change.iconName !== undefined ? { icon_name: change.iconName } : {}),
    ...(change.iconUrl !== undefined ? { icon_url: change.iconUrl } : {}),
    ...(change.tint !== undefined ? { tint: change.tint } : {}),
  };
}
