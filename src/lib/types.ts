// Records as the service answers them. Only the keys the client reads are named; the Parts that
// read a key decide how a missing value counts.

export type User = {
  id: string;
  name: string;
  email: string;
  language?: string | null;
};

export type Scene = {
  id: string;
  name: string;
  slug?: string;
  former_slugs?: string[];
  description?: string | null;
  parent_id: string | null;
  root_scene_id?: string | null;
  sort_order?: number;
  pinned?: boolean;
  is_archived?: boolean;
  mine?: boolean;
  created_by?: string;
  user_role?: "owner" | "admin" | "member" | "viewer";
  guest_count?: number;
  is_visible_to_org?: boolean;
  last_activity_at?: string | null;
  updated_at?: string | null;
  icon_name?: string | null;
  icon_url?: string | null;
  tint?: string | null;
  needs_you?: { kind: string; title: string } | null;
  running?: { title: string } | null;
  notify_on_complete?: boolean;
  settings?: { requireApproval?: boolean; privateScenes?: boolean; [key: string]: unknown };
  state_hash?: string | null;
  [key: string]: unknown;
};

export type ViewConfig = {
  widget_size?: number;
  widget_rows?: number;
  widgetSize?: number;
  widgetRows?: number;
  sort_order?: number;
  sortOrder?: number;
  hide_title?: boolean;
  interactive?: boolean;
  [key: string]: unknown;
};

export type Cell = {
  id: string;
  type: string;
  name: string;
  description?: string | null;
  icon?: string | null;
  color?: string | null;
  fields?: Record<string, unknown> | string | null;
  metadata?: Record<string, unknown> | null;
  external_id?: string | null;
  view_config?: ViewConfig | null;
  widget_data?: Record<string, unknown> | null;
  layer_slug?: string | null;
  layer_value?: unknown;
  link_shared?: boolean;
  external_url?: string | null;
  created_at?: string | null;
  updated_at?: string | null;
  content_updated_at?: string | null;
  [key: string]: unknown;
};

export type JobCounts = Partial<Record<"open" | "done" | "blocked" | "runs" | "activity" | "archived" | "privateHidden", number>>;

/** A scene as GET /api/scenes/{id}/full answers it: the scene's own fields beside its parts. */
export type FullScene = Scene & {
  assets: Cell[];
  members?: unknown[];
  jobs?: unknown[];
  jobCounts?: JobCounts;
  scenes?: Scene[];
  state_hash?: string | null;
};

/** The service's change set for a scene; streamed deltas carry `v` 1. */
export type SceneDelta = {
  v?: number;
  kind?: string;
  head?: string | null;
  assets: { changed: Cell[]; removed: string[] };
  [key: string]: unknown;
};

export type JobRow = {
  id: string;
  title: string | null;
  status: string;
  run_status: string | null;
  origin: string;
  created_at: string;
  updated_at?: string;
  message_count: number;
  asset_ids?: unknown[];
  agent_name: string | null;
  agent_icon: string | null;
  agent_color: string | null;
  user_name: string | null;
  user_username: string | null;
  user_avatar_url: string | null;
  parent_job_id: string | null;
  is_done?: boolean;
  is_archived?: boolean;
  layer_id?: string;
  user_id?: string;
};

/** The answer of the address service. */
export type AddressTarget = {
  asset_id?: string | null;
  world_slug: string | null;
  scene_slug: string | null;
};

/** The user was added to a world or scene. */
export type Arrival = {
  scene_id: string;
  world_id: string;
  world_name: string;
  scene_name: string;
  added_at: string;
  added_by_name?: string;
};

/** A first message waiting for its new scene's page to send it. */
export type PendingJob = {
  message: string;
  file_urls: string[];
  agent_id?: string;
  from_search?: true;
  is_private?: boolean;
};
