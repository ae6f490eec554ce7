// The demo workspace every start and every test reset begins from. Ids and slugs are part of the
// contract with the web client's end-to-end tests; change them together.
import type { Arrival, Cell, Job, Layer, Membership, Scene, User } from "./records.ts";

export const DEV_USER_ID = "usr_dev";

export interface SceneSeed {
  scene: Scene;
  cells: Cell[];
  jobs: Job[];
  members: Membership[];
  layers: Layer[];
}

export interface Seed {
  users: User[];
  scenes: SceneSeed[];
  arrivals: Arrival[];
}

const HOUR = 3_600_000;

// A cell with every key the client reads, empty; callers fill in what they know.
export function cellRecord(id: string, now: string): Cell {
  return {
    id,
    type: "tovrel/note",
    name: "",
    description: "",
    icon: null,
    color: null,
    fields: {},
    metadata: {},
    external_id: "",
    view_config: {},
    widget_data: null,
    layer_slug: null,
    layer_value: null,
    link_shared: false,
    external_url: null,
    created_at: now,
    updated_at: now,
    content_updated_at: now,
  };
}

// Operations holds more jobs than one page of the job list (50), one for every reason a job can
// wait on a person, private jobs of the viewer and of someone else, sessions, and a schedule's runs.
// The jobs that run or wait are Ada's: opening the scene brings back none of the dev user's own.
function operationsJobs(at: (hoursAgo: number) => string): Job[] {
  const base = (id: string, title: string, hoursAgo: number, extra: Partial<Job> = {}): Job => ({
    id,
    title,
    prompt: `${title}.`,
    status: "completed",
    run_status: null,
    origin: "human",
    created_at: at(hoursAgo + 1),
    updated_at: at(hoursAgo),
    user_id: DEV_USER_ID,
    agent_name: "Tovrel",
    blocked_on: null,
    schedule: null,
    message_count: 2,
    ...extra,
  });
  const waiting = (["approval", "question", "sign_in", "send", "device"] as const).map((reason, i) =>
    base(`job_ops_wait_${reason}`, `Waiting on ${reason.replace("_", " ")}`, 0.1 + i * 0.01, {
      status: "running",
      run_status: "awaiting_approval",
      blocked_on: reason,
      user_id: "usr_ada",
    }),
  );
  const open = Array.from({ length: 55 }, (_, i) =>
    base(`job_ops_${String(i + 1).padStart(2, "0")}`, `Queue check ${i + 1}`, 1 + i, i % 5 === 0 ? { status: "running", run_status: "running", user_id: "usr_ada" } : { status: "idle" }),
  );
  return [
    ...waiting,
    ...open,
    base("job_ops_done", "Restart the worker", 70, { affected_asset_ids: ["ast_ops_runbook"] }),
    base("job_ops_failed", "Rotate the logs", 71, { status: "failed" }),
    base("job_ops_archived", "Old incident review", 72, { is_archived: true }),
    base("job_ops_private", "My private notes on the queue", 0.5, { status: "idle", layer_id: `private-${DEV_USER_ID}` }),
    base("job_ops_ada", "Ada's capacity plan", 0.6, { status: "idle", user_id: "usr_ada", agent_name: "Tovrel" }),
    base("job_ops_ada_private", "Ada's private draft", 75, { status: "idle", user_id: "usr_ada", layer_id: "private-usr_ada" }),
    base("job_ops_mcp", "", 2, { origin: "mcp", message_count: 1 }),
    base("job_ops_system", "", 3, { origin: "system", message_count: 0 }),
    base("job_ops_report", "Queue report", 80, { status: "pending", schedule: { cron: "TZ=UTC 0 7 * * *" } }),
    ...[1, 2, 3].map((n) =>
      base(`job_ops_report_run_${n}`, "Queue report", 24 * n - 17, {
        origin: "schedule",
        parent_job_id: "job_ops_report",
        status: n === 1 ? "failed" : "completed",
        run_status: n === 1 ? "failed" : "completed",
      }),
    ),
  ];
}

export function demoSeed(now = Date.now()): Seed {
  const at = (hoursAgo: number) => new Date(now - hoursAgo * HOUR).toISOString();

  const users: User[] = [
    { id: DEV_USER_ID, name: "Dev User", email: "dev@tovrel.local", language: "en", github_username: "devuser" },
    { id: "usr_ada", name: "Ada Park", email: "ada@tovrel.local", language: "en", github_username: "adapark" },
    { id: "usr_noor", name: "Noor Haddad", email: "noor@tovrel.local", github_username: "noorh" },
  ];

  const scene = (
    id: string,
    name: string,
    slug: string,
    parent: string | null,
    root: string,
    extra: Partial<Scene> = {},
  ): Scene => ({
    id,
    name,
    slug,
    former_slugs: [],
    description: "",
    parent_id: parent,
    root_scene_id: root,
    sort_order: 0,
    pinned: true,
    is_archived: false,
    created_by: DEV_USER_ID,
    guest_count: 0,
    is_visible_to_org: true,
    last_activity_at: at(1),
    updated_at: at(1),
    icon_name: null,
    icon_url: null,
    tint: null,
    needs_you: null,
    running: null,
    notify_on_complete: false,
    settings: { requireApproval: false, privateScenes: false },
    ...extra,
  });

  const cell = (id: string, type: string, name: string, extra: Partial<Cell> = {}): Cell => ({
    ...cellRecord(id, at(2)),
    type,
    name,
    view_config: { widget_size: 4, widget_rows: 2 },
    created_at: at(48),
    ...extra,
  });

  const note = (id: string, name: string, content: string, extra: Partial<Cell> = {}) =>
    cell(id, "tovrel/note", name, { fields: { content }, ...extra });

  const job = (id: string, title: string, status: string, extra: Partial<Job> = {}): Job => ({
    id,
    title,
    status,
    run_status: status === "running" ? "running" : null,
    origin: "human",
    created_at: at(5),
    updated_at: at(1),
    user_id: DEV_USER_ID,
    agent_name: "Tovrel",
    blocked_on: null,
    schedule: null,
    ...extra,
  });

  const baseLayers = (): Layer[] => [
    { id: "lyr_public", kind: "public", slug: "shared", name: "Public", keep_when_empty: false },
    { id: "lyr_mine", kind: "personal", slug: `private-${DEV_USER_ID}`, name: "Private", keep_when_empty: false },
  ];

  const owner: Membership[] = [
    { userId: DEV_USER_ID, role: "owner" },
    { userId: "usr_ada", role: "member" },
  ];

  const scenes: SceneSeed[] = [
    {
      scene: scene("scn_acme", "Acme Works", "acme", null, "scn_acme", {
        icon_name: "building.2",
        tint: "#c9633a",
        last_activity_at: at(0.5),
      }),
      cells: [],
      jobs: [],
      members: owner,
      layers: baseLayers(),
    },
    {
      scene: scene("scn_launch", "Launch plan", "launch-plan", "scn_acme", "scn_acme", {
        sort_order: 1,
        icon_name: "flag",
        running: { title: "Draft launch email" },
        last_activity_at: at(0.5),
      }),
      cells: [
        note("ast_brief", "Launch brief", "# Launch brief\n\nShip the new site on **Friday**.", {
          view_config: { widget_size: 4, widget_rows: 2, sort_order: 0 },
        }),
        cell("ast_milestones", "tovrel/table", "Milestones", {
          fields: {
            columns: ["Milestone", "Owner", "Due"],
            rows: [
              ["Copy final", "Ada", "Mon"],
              ["Site live", "Dev", "Fri"],
            ],
          },
          view_config: { widget_size: 4, widget_rows: 2, sort_order: 1 },
          widget_data: {
            toolbar: [{ id: "archive-done", title: "Archive done", confirm: "Archive finished rows? They leave the table.", destructive: true }],
          },
        }),
        note("ast_copy_check", "Copy check", "Check the hero copy.\nCheck the pricing copy.\nCheck the footer copy."),
        cell("ast_checklist", "tovrel/todolist", "Launch checklist", {
          fields: { todos: [{ id: "t1", text: "Book the photographer", done: false }] },
          view_config: { widget_size: 4, widget_rows: 2, sort_order: 2 },
        }),
        cell("ast_digest", "tovrel/schedule", "Weekly digest", {
          external_id: "sub_digest",
          fields: {
            enabled: true,
            current_status: "idle",
            last_run_status: "completed",
            last_error: null,
            next_run_at: new Date(now + 20 * HOUR).toISOString(),
            schedule_summary: "Every Monday at 09:00",
            stats: { runs: 4 },
          },
        }),
        note("ast_mood", "Moodboard", "Warm paper, ink, one accent colour.", {
          layer_slug: "design",
          layer_value: "design",
        }),
        note("ast_mine", "My scratchpad", "Remember to ask Ada about the hero image.", {
          layer_slug: `private-${DEV_USER_ID}`,
          layer_value: "mine",
          view_config: { widget_size: 2, widget_rows: 1 },
        }),
        note("ast_press", "Press note", "Acme Works launches its new site.", {
          layer_slug: "shared",
          layer_value: "shared",
          link_shared: true,
        }),
        // Dates without an offset are local, so the week reads the same in every time zone.
        cell("ast_release_week", "tovrel/calendar", "Release week", {
          fields: {
            events: [
              { title: "Copy review", start_date: "2031-03-03T10:00:00", end_date: "2031-03-03T11:00:00", location: "Studio" },
              { title: "Press call", start_date: "2031-03-04T15:30:00" },
              { title: "Site goes live", start_date: "2031-03-07", is_all_day: true },
            ],
          },
        }),
        // The address is never loaded: the site's face is the service's own page about it.
        cell("ast_live_site", "tovrel/web", "Live site", {
          external_url: "https://acme-works.example/",
          description: "The new site as visitors see it.",
        }),
      ],
      jobs: [
        job("job_email", "Draft launch email", "running"),
        job("job_feedback", "Summarise feedback", "completed", { created_at: at(30), updated_at: at(26) }),
      ],
      members: [],
      layers: [
        ...baseLayers(),
        { id: "lyr_design", kind: "custom", slug: "design", name: "Design", keep_when_empty: true },
      ],
    },
    {
      scene: scene("scn_website", "Website", "website", "scn_launch", "scn_acme", { icon_name: "globe" }),
      cells: [
        note("ast_site_outline", "Site outline", "Home, Pricing, About.", { view_config: { sort_order: 3 } }),
        cell("ast_site_inbox", "tovrel/list", "Site inbox", {
          view_config: { widget_size: 4, widget_rows: 2, sort_order: 0 },
          widget_data: {
            type: "list",
            items: [
              {
                id: "msg_pricing",
                title: "Broken link on Pricing",
                detail: "Reported by Ada",
                content: "The **Buy** button on the pricing page leads nowhere.",
                details: [{ key: "Page", value: "/pricing" }],
              },
              { id: "msg_logo", title: "New logo ready" },
            ],
          },
        }),
        cell("ast_site_pages", "tovrel/table", "Site pages: status / owners", {
          view_config: { widget_size: 4, widget_rows: 2, sort_order: 1 },
          widget_data: { type: "table", headers: ["Page", "Status"], rows: [["Home", "Live"], ["Pricing", "Draft"]] },
        }),
        cell("ast_site_stats", "tovrel/metric", "Visitors", {
          view_config: { widget_size: 2, widget_rows: 2, sort_order: 2 },
          widget_data: { type: "metric", value: 1280, label: "this week" },
        }),
      ],
      jobs: [],
      members: [],
      layers: baseLayers(),
    },
    {
      scene: scene("scn_copy", "Copy deck", "copy-deck", "scn_website", "scn_acme"),
      cells: [
        note("ast_copy_draft", "Hero copy", "Work together, with agents that help."),
        // A link to a scene outside this one, which its menu can copy or move elsewhere.
        cell("ast_copy_press", "tovrel/scene", "Press kit", { external_id: "scn_press", description: "Where the launch copy ends up" }),
      ],
      jobs: [],
      members: [{ userId: "usr_noor", role: "member" }],
      layers: baseLayers(),
    },
    {
      scene: scene("scn_ops", "Operations", "operations", "scn_acme", "scn_acme", { sort_order: 2 }),
      cells: [
        note("ast_ops_runbook", "Runbook", "1. Check the queue.\n2. Restart the worker."),
        cell("ast_schedule_job_ops_report", "tovrel/schedule", "Queue report", {
          external_id: "sub_ops_report",
          icon: "clock.arrow.2.circlepath",
          color: "#0EA5E9",
          view_config: { widget_size: 4, widget_rows: 1, sort_order: 1 },
          fields: {
            enabled: true,
            prompt: "Report the queue's length and the slowest job.",
            cron: "TZ=UTC 0 7 * * *",
            schedule_summary: "Every day at 07:00 (UTC)",
            next_run_at: new Date(now + 6 * HOUR).toISOString(),
            current_status: "failing",
            disabled_reason: null,
            stats: { total_runs: 3, fail_count: 1 },
            last_run_status: "failed",
            last_error: "The queue service did not answer.\nIt will be asked again at the next run.",
          },
        }),
      ],
      jobs: operationsJobs(at),
      members: [],
      layers: baseLayers(),
    },
    {
      // Has people of its own: moving a scene into it changes who can see that scene.
      scene: scene("scn_hiring", "Hiring", "hiring", "scn_acme", "scn_acme", {
        sort_order: 3,
        icon_name: "person.2",
        last_activity_at: at(3),
      }),
      cells: [],
      jobs: [],
      members: [{ userId: "usr_noor", role: "member" }],
      layers: baseLayers(),
    },
    {
      // Not pinned: it sits under Recent for the person who made it.
      scene: scene("scn_notes", "Quick notes", "quick-notes", "scn_acme", "scn_acme", {
        sort_order: 4,
        pinned: false,
        last_activity_at: at(2),
      }),
      cells: [],
      jobs: [],
      members: [],
      layers: baseLayers(),
    },
    {
      // Has no public layer yet: sharing it asks to publish first.
      scene: scene("scn_press", "Press kit", "press-kit", "scn_acme", "scn_acme", { sort_order: 5, last_activity_at: at(4) }),
      cells: [
        note("ast_press_release", "Press release", "Acme Works launches its new site on Friday.", {
          view_config: { widget_size: 4, widget_rows: 2, sort_order: 0 },
        }),
        note("ast_press_contacts", "Press contacts", "Ada Park, ada@tovrel.local", {
          view_config: { widget_size: 4, widget_rows: 2, sort_order: 1 },
        }),
      ],
      jobs: [],
      members: [],
      layers: baseLayers().filter((layer) => layer.kind !== "public"),
    },
    {
      scene: scene("scn_studio", "Side Studio", "studio", null, "scn_studio", {
        icon_name: "paintbrush",
        last_activity_at: at(20),
        updated_at: at(20),
      }),
      cells: [],
      jobs: [],
      members: [{ userId: DEV_USER_ID, role: "owner" }],
      layers: baseLayers(),
    },
    {
      scene: scene("scn_sketches", "Sketches", "sketches", "scn_studio", "scn_studio", { last_activity_at: at(20) }),
      cells: [
        note("ast_sketch_ideas", "Ideas", "- a kite\n- a lighthouse"),
        // A call going on now, which the scene's meeting bar offers to join, and one that is over.
        cell("ast_studio_call", "meeting/session", "Studio call", { fields: { status: "live" } }),
        cell("ast_studio_review", "meeting/session", "Last review", { fields: { status: "ended" } }),
      ],
      jobs: [],
      members: [],
      layers: baseLayers(),
    },
    {
      scene: scene("scn_harbor", "Harbor Co-op", "harbor", null, "scn_harbor", {
        created_by: "usr_noor",
        guest_count: 1,
        last_activity_at: at(6),
      }),
      cells: [],
      jobs: [],
      members: [
        { userId: "usr_noor", role: "owner" },
        { userId: DEV_USER_ID, role: "guest" },
      ],
      layers: baseLayers(),
    },
    {
      scene: scene("scn_board", "Shared board", "shared-board", "scn_harbor", "scn_harbor", {
        created_by: "usr_noor",
        last_activity_at: at(6),
      }),
      cells: [note("ast_board_welcome", "Welcome", "Welcome aboard, guests.")],
      jobs: [],
      members: [],
      layers: baseLayers(),
    },
  ];

  const arrivals: Arrival[] = [
    {
      userId: DEV_USER_ID,
      scene_id: "scn_board",
      world_id: "scn_harbor",
      added_at: at(6),
      added_by_name: "Noor Haddad",
    },
  ];

  return { users, scenes, arrivals };
}
