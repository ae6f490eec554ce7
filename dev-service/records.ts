// Record shapes as the service answers them to the web client (snake-case keys).

export type Json = Record<string, unknown>;

export interface User {
  id: string;
  name: string;
  email: string;
  language?: string;
  github_username?: string;
}

export type Role = "owner" | "admin" | "member" | "viewer" | "guest";

export interface Membership {
  userId: string;
  role: Role;
}

export interface Scene {
  id: string;
  name: string;
  slug: string;
  former_slugs: string[];
  description: string;
  parent_id: string | null;
  root_scene_id: string;
  sort_order: number;
  pinned: boolean;
  is_archived: boolean;
  created_by: string;
  guest_count: number;
  is_visible_to_org: boolean;
  last_activity_at: string;
  updated_at: string;
  icon_name: string | null;
  icon_url: string | null;
  tint: string | null;
  needs_you: { kind: string; title: string } | null;
  running: { title: string } | null;
  notify_on_complete: boolean;
  settings: Json;
}

export interface Cell {
  id: string;
  type: string;
  name: string;
  description: string;
  icon: string | null;
  color: string | null;
  fields: Json;
  metadata: Json;
  external_id: string;
  view_config: Json;
  widget_data: Json | null;
  layer_slug: string | null;
  layer_value: string | null;
  link_shared: boolean;
  external_url: string | null;
  created_at: string;
  updated_at: string;
  content_updated_at: string;
}

export interface Job {
  id: string;
  title: string;
  status: string;
  run_status: string | null;
  origin: string;
  created_at: string;
  updated_at: string;
  user_id: string;
  agent_name: string | null;
  blocked_on: string | null;
  schedule: Json | null;
  prompt?: string;
  last_message?: string | null;
  message_count?: number;
  agent_id?: string | null;
  asset_ids?: string[];
  affected_asset_ids?: string[];
  is_done?: boolean;
  is_archived?: boolean;
  // Set while the job lives on its author's private layer.
  layer_id?: string | null;
  promoted_at?: string | null;
  parent_job_id?: string | null;
  share_token?: string;
}

export interface Layer {
  id: string;
  kind: "public" | "personal" | "custom" | "side";
  slug: string;
  name: string;
  keep_when_empty: boolean;
}

export interface Arrival {
  userId: string;
  scene_id: string;
  world_id: string;
  added_at: string;
  added_by_name?: string;
}

export interface SceneDelta {
  kind: "snapshot" | "delta";
  head: string;
  assets: { changed: Cell[]; removed: string[] };
  scene?: Json;
  members?: Json[];
  jobs?: Job[];
  jobCounts?: Json;
  children?: Json[];
}
