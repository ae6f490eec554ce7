// The shell's operations on the current world's scenes. Each changes the list first, calls the
// service, reports in a toast, and reloads the list where the service has the last word.
import { errorText, parseErrorBody } from "../lib/apiFetch";
import type { NestResult } from "../lib/api/scenes";
import type { PendingJob, Scene } from "../lib/types";
import { chordLabel } from "../ui/keymap";

export type { PendingJob };
import { childrenOf, MAX_LEVELS, roomBelow, subtreeHeight } from "../lib/sceneTree";

const TITLE_LIMIT = 60;

/** A scene's name from the first message sent in it: its first line with text, kept short. */
export function titleFromMessage(message: string): string {
  const line = message.split(/\r?\n/).find((l) => l.trim() !== "");
  if (!line) return "Untitled";
  const title = line.trim();
  return title.length > TITLE_LIMIT ? `${title.slice(0, 57).trimEnd()}…` : title;
}

export const ARRANGING_ROLES = new Set(["owner", "admin", "member"]);

export function mayArrange(world: Scene | null): boolean {
  return !!world?.user_role && ARRANGING_ROLES.has(world.user_role);
}

export function isArrangeable(scene: Scene, world: Scene | null): boolean {
  return mayArrange(world) && (!scene.root_scene_id || scene.root_scene_id === world!.id);
}

export const worldLabel = (world: Scene | null) => world?.name || "the world";

export function placeName(scenes: readonly Scene[], placeId: string, world: Scene | null): string {
  if (world && placeId === world.id) return `the top of ${worldLabel(world)}`;
  return scenes.find((s) => s.id === placeId)?.name || "that scene";
}

/** Moved scenes take their new parent and places; without an order they come first under it. */
export function optimisticReorder(scenes: readonly Scene[], moved: readonly string[], parentId: string, order?: readonly string[]): Scene[] {
  const movedSet = new Set(moved);
  const stay = scenes.filter((s) => s.parent_id === parentId && !movedSet.has(s.id)).map((s) => s.sort_order ?? 0);
  const base = Math.min(0, ...stay) - moved.length;
  return scenes.map((scene) => {
    const listed = order ? order.indexOf(scene.id) : -1;
    if (movedSet.has(scene.id)) {
      const sortOrder = listed !== -1 ? listed : base + moved.indexOf(scene.id);
      return { ...scene, parent_id: parentId, pinned: true, sort_order: sortOrder };
    }
    if (listed !== -1 && scene.parent_id === parentId) return { ...scene, sort_order: listed };
    return scene;
  });
}

/** Puts a scene first in the list, replacing any entry with its id. */
export function putFirst(scenes: readonly Scene[], scene: Scene): Scene[] {
  return [scene, ...scenes.filter((s) => s.id !== scene.id)];
}

const time = (value: unknown) => {
  const parsed = typeof value === "string" ? Date.parse(value) : NaN;
  return Number.isFinite(parsed) ? parsed : 0;
};

/** Merges a changed scene into the list; newer activity moves it to the front. */
export function mergeChangedScene(scenes: readonly Scene[], changed: Partial<Scene> & { id: string }): Scene[] {
  const at = scenes.findIndex((s) => s.id === changed.id);
  if (at === -1) return [...scenes];
  const old = scenes[at];
  if (time(changed.last_activity_at) > time(old.last_activity_at)) return putFirst(scenes, { ...old, ...changed });
  const next = [...scenes];
  next[at] = { ...old, ...changed, last_activity_at: old.last_activity_at };
  return next;
}

export const parentOf = (scene: Scene, worldId: string) => scene.parent_id ?? worldId;

/** Whether scenes can be put together in a new group under the first one's parent. */
export function groupFits(scenes: readonly Scene[], chosen: readonly Scene[], worldId: string): boolean {
  if (chosen.length === 0) return false;
  const room = roomBelow(scenes, parentOf(chosen[0], worldId), worldId);
  return chosen.every((s) => 2 + subtreeHeight(scenes, s.id) <= room);
}

const pinnedChildren = (scenes: readonly Scene[], parentId: string) => childrenOf(scenes, parentId).filter((s) => s.pinned !== false);

/** The parent's order with a new group standing where the first chosen scene stands. */
export function groupOrder(scenes: readonly Scene[], parentId: string, groupId: string, firstId: string): string[] {
  const ids = pinnedChildren(scenes, parentId).map((s) => s.id).filter((id) => id !== groupId);
  const at = ids.indexOf(firstId);
  return at === -1 ? [groupId, ...ids] : [...ids.slice(0, at), groupId, ...ids.slice(at)];
}

/** The parent's order with a group's children placed right after the group. */
export function ungroupOrder(scenes: readonly Scene[], parentId: string, groupId: string, childIds: readonly string[]): string[] {
  const ids = pinnedChildren(scenes, parentId).map((s) => s.id).filter((id) => !childIds.includes(id));
  const at = ids.indexOf(groupId);
  return at === -1 ? [...childIds, ...ids] : [...ids.slice(0, at + 1), ...childIds, ...ids.slice(at + 1)];
}

// --- menus ---

export type MenuIconName = "pin" | "plus" | "move" | "group" | "gear" | "link" | "copy" | "archive";
export type MenuItem = {
  label: string;
  icon?: MenuIconName;
  trailing?: string;
  detail?: string;
  danger?: boolean;
  disabled?: boolean;
  onSelect: () => void;
};
export type MenuEntry = MenuItem | typeof SEPARATOR;
export const SEPARATOR = { type: "separator" } as const;
const isSeparator = (entry: MenuEntry): entry is typeof SEPARATOR => "type" in entry;

/** Drops absent entries, separators that would lead or double, and separators at the end. */
export function cleanMenu(entries: readonly (MenuEntry | null | false | undefined)[]): MenuEntry[] {
  const out: MenuEntry[] = [];
  for (const entry of entries) {
    if (!entry) continue;
    if (isSeparator(entry) && (out.length === 0 || isSeparator(out[out.length - 1]))) continue;
    out.push(entry);
  }
  while (out.length > 0 && isSeparator(out[out.length - 1])) out.pop();
  return out;
}

export type RowMenuActions = {
  pin: (scene: Scene, pinned: boolean) => void;
  newInside: (scene: Scene) => void;
  move: (scene: Scene, mode: "move" | "copy") => void;
  group: (scenes: Scene[]) => void;
  ungroup: (scene: Scene) => void;
  settings: (scene: Scene) => void;
  share: (scene: Scene) => void;
  archive: (scene: Scene) => void;
};

export function rowMenu(
  scenes: readonly Scene[],
  world: Scene,
  scene: Scene,
  selection: { scenes: Scene[]; clear: () => void },
  act: RowMenuActions,
): MenuEntry[] {
  const hasChildren = childrenOf(scenes, scene.id).length > 0;
  const arrangeable = isArrangeable(scene, world);
  const topLevel = parentOf(scene, world.id) === world.id;
  const candidates = (selection.scenes.length >= 2 && selection.scenes.some((s) => s.id === scene.id) ? selection.scenes : [scene]).filter(
    (s) => isArrangeable(s, world),
  );
  return cleanMenu([
    scene.pinned === false
      ? { label: `Pin to ${worldLabel(world)}`, icon: "pin", onSelect: () => act.pin(scene, true) }
      : topLevel && !hasChildren && { label: "Unpin", icon: "pin", onSelect: () => act.pin(scene, false) },
    SEPARATOR,
    arrangeable && roomBelow(scenes, scene.id, world.id) >= 1 && { label: "New scene inside", icon: "plus", onSelect: () => act.newInside(scene) },
    arrangeable && { label: "Move to…", icon: "move", onSelect: () => act.move(scene, "move") },
    groupFits(scenes, candidates, world.id) && {
      label: candidates.length > 1 ? `Group ${candidates.length} scenes` : "Group",
      icon: "group",
      trailing: chordLabel("mod+g"),
      onSelect: () => {
        selection.clear();
        act.group(candidates);
      },
    },
    arrangeable && hasChildren && { label: "Ungroup", icon: "group", onSelect: () => act.ungroup(scene) },
    SEPARATOR,
    { label: "Settings", icon: "gear", onSelect: () => act.settings(scene) },
    { label: "Share", icon: "link", onSelect: () => act.share(scene) },
    { label: "Copy to…", icon: "copy", onSelect: () => act.move(scene, "copy") },
    SEPARATOR,
    hasChildren
      ? { label: "Archive", icon: "archive", disabled: true, detail: "Move the scenes inside it out first", onSelect: () => {} }
      : { label: "Archive", icon: "archive", danger: true, onSelect: () => act.archive(scene) },
  ]);
}

// --- the operations ---

export type Audience = { gains: unknown[]; losses: unknown[] };
export type AudienceAsk = { scene: Scene; parentId: string; order?: string[]; audience: Audience };

export type ScenesService = {
  create: (fields: Record<string, unknown>) => Promise<Scene>;
  update: (id: string, body: Record<string, unknown>) => Promise<Scene>;
  children: (id: string) => Promise<Scene[]>;
  nest: (id: string, parentId: string, confirm: boolean, order?: string[]) => Promise<NestResult>;
  shareLink: (id: string) => Promise<{ url: string }>;
};

/** What the operations read from and do to the shell; `world` and `scenes` are read afresh on each call. */
export type OpsContext = {
  service: ScenesService;
  world: () => Scene | null;
  scenes: () => Scene[] | null;
  setScenes: (update: (scenes: Scene[]) => Scene[]) => void;
  selectedId: () => string | null;
  userId: string;
  identity: () => { name?: string; iconName?: string; tint?: string };
  draftPrivate: () => boolean;
  toast: (text: string) => void;
  /** Goes to a scene of the current world (null: the world's own page), or of `worldSlug` when given. */
  navigate: (sceneSlug: string | null, setParams: Record<string, string | null>, worldSlug?: string) => void;
  rememberPendingJob: (sceneId: string, job: PendingJob) => void;
  askAudience: (ask: AudienceAsk | null, sceneId: string) => void;
  copyText: (text: string) => Promise<void>;
  now?: () => string;
};

const CLEAR_DRAFT = { new: null, job: null, asset: null, search: null, q: null, find: null };

export function createSceneOps(ctx: OpsContext) {
  const now = ctx.now ?? (() => new Date().toISOString());
  let reloads = 0;
  let grouping = false;

  async function reload(): Promise<void> {
    const world = ctx.world();
    if (!world) return;
    const ticket = ++reloads;
    try {
      const list = await ctx.service.children(world.id);
      if (ticket === reloads && ctx.world()?.id === world.id) ctx.setScenes(() => list);
    } catch {
      // a failed reload leaves the list as it is
    }
  }

  async function createInWorld(fallbackName: string, opts: { fromSearch?: boolean; private?: boolean }): Promise<Scene | null> {
    const world = ctx.world();
    if (!world) return null;
    const identity = opts.fromSearch ? {} : ctx.identity();
    const isPrivate = opts.private ?? (ctx.draftPrivate() || !!opts.fromSearch);
    const fields: Record<string, unknown> = {
      name: identity.name || fallbackName,
      parentId: world.id,
      pinned: false,
      autoName: !identity.name,
    };
    if (identity.iconName) fields.iconName = identity.iconName;
    if (identity.tint) fields.tint = identity.tint;
    if (isPrivate) fields.isVisibleToOrg = false;
    const created = await ctx.service.create(fields);
    ctx.setScenes((list) => putFirst(list, { ...created, pinned: false, mine: true, created_by: ctx.userId, last_activity_at: now() }));
    return created;
  }

  async function nestOne(scene: Scene, parentId: string, order?: string[], confirm = false): Promise<void> {
    const world = ctx.world();
    if (!world) return;
    const oldParent = parentOf(scene, world.id);
    ctx.setScenes((list) => optimisticReorder(list, [scene.id], parentId, order));
    try {
      const answer = await ctx.service.nest(scene.id, parentId, confirm, order);
      if ("audience" in answer) ctx.askAudience({ scene, parentId, order, audience: answer.audience }, scene.id);
      else {
        ctx.askAudience(null, scene.id);
        if (parentId !== oldParent) ctx.toast(`Moved into ${placeName(ctx.scenes() ?? [], parentId, world)}`);
      }
    } catch (error) {
      ctx.askAudience(null, scene.id);
      ctx.toast(errorText(error));
    }
    await reload();
  }

  /** Nests scenes one after another; answers the names of those that stayed where they were. */
  async function nestEach(chosen: readonly Scene[], parentId: string, order: string[] | undefined): Promise<string[]> {
    const stayed: string[] = [];
    for (const scene of chosen) {
      try {
        const answer = await ctx.service.nest(scene.id, parentId, false, order);
        if ("audience" in answer) stayed.push(scene.name);
      } catch {
        stayed.push(scene.name);
      }
    }
    return stayed;
  }

  return {
    reload,

    async startFromMessage(job: PendingJob, opts: { fromSearch?: boolean; private?: boolean } = {}): Promise<void> {
      const world = ctx.world();
      if (!world?.slug) return;
      const created = await createInWorld(titleFromMessage(job.message), opts);
      if (!created) return;
      const pending: PendingJob = { message: job.message, file_urls: job.file_urls };
      if (job.agent_id) pending.agent_id = job.agent_id;
      if (opts.fromSearch) pending.from_search = true;
      ctx.rememberPendingJob(created.id, pending);
      ctx.navigate(created.slug ?? null, CLEAR_DRAFT);
    },

    async startFromSearch(query: string): Promise<void> {
      try {
        await this.startFromMessage({ message: query, file_urls: [] }, { fromSearch: true });
      } catch {
        ctx.toast("Couldn't start the job");
      }
    },

    async addToNewScene(providerId: string): Promise<void> {
      try {
        const created = await createInWorld("Untitled", {});
        if (created) ctx.navigate(created.slug ?? null, { add: providerId, new: null, job: null, asset: null });
      } catch {
        ctx.toast("Couldn't create the scene");
      }
    },

    async newInside(parent: Scene): Promise<void> {
      if (!ctx.world()) return;
      try {
        const created = await ctx.service.create({ name: "Untitled", parentId: parent.id, pinned: true });
        ctx.setScenes((list) =>
          putFirst(list, { ...created, parent_id: parent.id, pinned: true, mine: true, created_by: ctx.userId, last_activity_at: now() }),
        );
        ctx.navigate(created.slug ?? null, { new: null, activity: null });
      } catch (error) {
        ctx.toast(errorText(error));
      }
    },

    async share(sceneId: string): Promise<void> {
      try {
        const { url } = await ctx.service.shareLink(sceneId);
        await ctx.copyText(url);
        ctx.toast("Share link copied");
      } catch {
        ctx.toast("Couldn't create share link");
      }
    },

    async archive(scene: Scene): Promise<void> {
      ctx.setScenes((list) => list.filter((s) => s.id !== scene.id));
      if (ctx.selectedId() === scene.id) ctx.navigate(null, { new: null, activity: null, job: null, asset: null });
      try {
        await ctx.service.update(scene.id, { isArchived: true });
      } catch (error) {
        const body = parseErrorBody(error);
        const own = body && !Array.isArray(body) && typeof body.error === "string" && body.error ? body.error : null;
        ctx.toast(own ?? "Couldn't archive scene");
        await reload();
      }
    },

    async pin(scene: Scene, pinned: boolean): Promise<void> {
      const world = ctx.world();
      ctx.setScenes((list) => putFirst(list, { ...scene, pinned, mine: pinned ? scene.mine : true, last_activity_at: now() }));
      ctx.toast(pinned ? `Pinned to ${worldLabel(world)}` : "Unpinned, now in Recent");
      try {
        await ctx.service.update(scene.id, { settings: { pinned } });
      } catch {
        ctx.toast(pinned ? "Couldn't pin scene" : "Couldn't unpin scene");
        await reload();
      }
    },

    nest: (scene: Scene, parentId: string, order?: string[]) => nestOne(scene, parentId, order),
    confirmNest: (ask: AudienceAsk) => nestOne(ask.scene, ask.parentId, ask.order, true),

    async move(chosen: Scene[], parentId: string, order?: string[]): Promise<void> {
      const world = ctx.world();
      if (!world || chosen.length === 0) return;
      if (chosen.length === 1) return nestOne(chosen[0], parentId, order);
      ctx.setScenes((list) => optimisticReorder(list, chosen.map((s) => s.id), parentId, order));
      const place = placeName(ctx.scenes() ?? [], parentId, world);
      const stayed = await nestEach(chosen, parentId, order);
      await reload();
      ctx.toast(
        stayed.length > 0
          ? `${stayed.join(", ")} stayed put: move it alone to see why`
          : `Moved ${chosen.length} scenes into ${place}`,
      );
    },

    async group(chosen: Scene[]): Promise<void> {
      const world = ctx.world();
      const scenes = ctx.scenes();
      if (!world?.slug || !scenes || chosen.length === 0 || grouping) return;
      grouping = true;
      try {
        const parentId = parentOf(chosen[0], world.id);
        if (!groupFits(scenes, chosen, world.id)) {
          ctx.toast(`No room for a group there: scenes nest ${MAX_LEVELS} levels deep at most`);
          return;
        }
        const group = await ctx.service.create({ name: "New group", parentId, pinned: true });
        try {
          await ctx.service.nest(group.id, parentId, false, groupOrder(scenes, parentId, group.id, chosen[0].id));
        } catch {
          // the group still exists where the service put it
        }
        const names = chosen.map((s) => s.name);
        const stayed = await nestEach(chosen, group.id, chosen.map((s) => s.id));
        if (stayed.length === chosen.length) {
          // A failure to archive the unused group again is ignored; the reload shows what stands.
          await ctx.service.update(group.id, { isArchived: true }).catch(() => undefined);
          await reload();
          ctx.toast(`Not grouped: moving ${names.join(", ")} changes who can see it. Drag it in to see who.`);
          return;
        }
        await reload();
        ctx.toast(
          stayed.length > 0
            ? `Grouped. ${stayed.join(", ")} stayed put: drag it in to see why`
            : `Grouped ${chosen.length} ${chosen.length === 1 ? "scene" : "scenes"}`,
        );
        ctx.navigate(group.slug ?? null, { new: null, activity: null });
      } catch (error) {
        ctx.toast(errorText(error));
      } finally {
        grouping = false;
      }
    },

    async ungroup(group: Scene): Promise<void> {
      const world = ctx.world();
      const scenes = ctx.scenes();
      if (!world || !scenes) return;
      const parentId = parentOf(group, world.id);
      const children = childrenOf(scenes, group.id);
      const ids = children.map((s) => s.id);
      const order = ungroupOrder(scenes, parentId, group.id, ids);
      ctx.setScenes((list) => optimisticReorder(list, ids, parentId, order));
      const stayed = await nestEach(children, parentId, order);
      await reload();
      ctx.toast(stayed.length > 0 ? `${stayed.join(", ")} stayed inside: drag it out to see why` : `Ungrouped ${group.name}`);
    },

    async newGroup(): Promise<void> {
      const world = ctx.world();
      if (!world) return;
      try {
        const group = await ctx.service.create({ name: "New group", parentId: world.id, pinned: true });
        await reload();
        ctx.navigate(group.slug ?? null, { new: null, activity: null });
      } catch (error) {
        ctx.toast(errorText(error));
      }
    },

    /** The move sheet moved or copied a scene to another world. */
    async moveDone(sceneId: string, target: Scene, mode: "move" | "copy"): Promise<void> {
      if (mode === "move") ctx.setScenes((list) => list.filter((s) => s.id !== sceneId));
      ctx.toast(`${mode === "move" ? "Moved" : "Copied"} to ${target.name}`);
      const there = await ctx.service.children(target.id).catch(() => [] as Scene[]);
      if (!target.slug) return;
      const slug = there.find((s) => s.id === sceneId)?.slug ?? null;
      ctx.navigate(slug, { new: null, activity: null, job: null, asset: null }, target.slug);
    },

    merge(changed: Partial<Scene> & { id: string }): void {
      ctx.setScenes((list) => mergeChangedScene(list, changed));
    },
  };
}

export type SceneOps = ReturnType<typeof createSceneOps>;
