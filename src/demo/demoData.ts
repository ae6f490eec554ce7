import type { Job } from "../lib/jobStatus";
import { jobIsOpen } from "../lib/jobStatus";
import type { Cell, FullScene, Scene } from "../lib/types";

export const DEMO_SCENE_ID = "scn_demo";
export const EMPTY_DEMO_SCENE_ID = "scn_demo_empty";
export const DEMO_WORLD_ID = "org_demo";
export const DEMO_OWNER = { id: "usr_demo_owner", name: "Mara Lindqvist", role: "owner" };

const MINUTE = 60_000;
const FIRST_SCHEDULE_JOB = "job_demo1";

function queryFlag(name: string): boolean {
  if (typeof window === "undefined") return false;
  return new URLSearchParams(window.location.search).get(name) === "1";
}

export const isDemoMode = (): boolean => queryFlag("demo");
export const isEmptyDemo = (): boolean => queryFlag("empty");

type Sized = { widget_size: number; widget_rows: number; sort_order: number };
const size = (widget_size: number, widget_rows: number, sort_order: number): Sized => ({ widget_size, widget_rows, sort_order });

function widget(kind: string, name: string, icon: string, color: string, description: string, view: Sized, data: Record<string, unknown>): Cell {
  return { id: `ast_demo_${kind}`, type: `tovrel/${kind}`, name, icon, color, description, view_config: view, widget_data: data };
}

const list = (...items: { title: string; meta: string; tone?: "ok" | "warn" | "fail" }[]) => ({ type: "list", items });
const metric = (value: string | number, label: string) => ({ type: "metric", value, label });

function browserZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

function cells(now: number): Cell[] {
  const at = (minutes: number) => new Date(now + minutes * MINUTE).toISOString();
  return [
    widget("server", "Build server", "server.rack", "#30c7c4", "The machine the nightly builds run on.", size(4, 4, 0), list(
      { title: "Nightly build finished", meta: "4m", tone: "ok" },
      { title: "Disk at 81%", meta: "22m", tone: "warn" },
      { title: "Deploy to staging", meta: "1h", tone: "ok" },
      { title: "Test run flaked twice", meta: "3h", tone: "fail" },
    )),
    widget("benchmark", "Benchmarks", "speedometer", "#ff9f0a", "Page load and search timings, each night.", size(4, 2, 1), list(
      { title: "Search p95", meta: "38 ms", tone: "ok" },
      { title: "First paint", meta: "412 ms", tone: "warn" },
    )),
    widget("erp", "Orders", "shippingbox", "#0a84ff", "Open orders from the ERP system.", size(4, 2, 2), list(
      { title: "Order 1042 shipped", meta: "12m", tone: "ok" },
      { title: "Order 1043 waiting for stock", meta: "1h", tone: "warn" },
    )),
    widget("finance", "Cash", "dollarsign.circle", "#34c759", "Money in the bank this morning.", size(2, 2, 3), metric("€48,210", "in the bank")),
    widget("inbox", "Inbox", "tray", "#5e5ce6", "Mail that waits for an answer.", size(2, 2, 4), metric(7, "waiting for you")),
    widget("notebook", "Notebook", "book", "#bf5af2", "Notes from the weekly meeting.", size(2, 2, 5), metric(23, "pages")),
    widget("roadmap", "Roadmap", "map", "#ff375f", "What ships this quarter.", size(2, 2, 6), metric("3 of 5", "milestones done")),
    {
      id: "ast_schedule_" + FIRST_SCHEDULE_JOB,
      type: "tovrel/schedule",
      name: "Morning report",
      external_id: FIRST_SCHEDULE_JOB,
      view_config: { widget_size: 4, widget_rows: 1 },
      fields: {
        enabled: true,
        prompt: "Sum up what happened overnight.",
        cron: `TZ=${browserZone()} 0 9 * * 1-5`,
        schedule_summary: "Weekdays at 9 AM",
        next_run_at: new Date(now + 92_000).toISOString(),
        last_run_at: at(-480),
        last_run_status: "completed",
        current_status: "healthy",
        stats: { total_runs: 47, fail_count: 2, consecutive_failures: 0 },
      },
    },
    {
      id: "ast_schedule_job_demo2",
      type: "tovrel/schedule",
      name: "Stock check",
      external_id: "job_demo2",
      view_config: { widget_size: 4, widget_rows: 1 },
      fields: {
        enabled: false,
        prompt: "Compare stock with open orders.",
        interval_seconds: 3600,
        schedule_summary: "Every hour",
        disabled_reason: "auto_branch_failures",
        next_run_at: null,
        last_run_at: at(-120),
        last_run_status: "failed",
        last_error: "The ERP system did not answer in time.",
        current_status: "failing",
        stats: { total_runs: 31, fail_count: 6, consecutive_failures: 5 },
      },
    },
    ...[
      ["ast_demo_dev1", "tovrel/device", "Studio Mac", "desktopcomputer"],
      ["ast_demo_dev2", "tovrel/device", "Build host", "server.rack"],
      ["ast_demo_dev3", "tovrel/device", "Office printer", "printer"],
      ["ast_demo_chat", "tovrel/messaging", "Team chat", "bubble.left"],
      ["ast_demo_model1", "tovrel/model3d", "Chair model", "cube"],
      ["ast_demo_model2", "tovrel/model3d", "Lamp scan", "cube.transparent"],
    ].map(([id, type, name, icon], index): Cell => ({ id, type, name, icon, view_config: { widget_size: 1, widget_rows: 1, sort_order: 7 + index } })),
  ];
}

function jobs(now: number): Job[] {
  const at = (minutes: number) => new Date(now - minutes * MINUTE).toISOString();
  const run = (id: string, minutes: number, status: string): Job => ({
    id,
    title: "Morning report",
    status,
    origin: "schedule",
    parent_job_id: FIRST_SCHEDULE_JOB,
    created_at: at(minutes),
    agent_name: "Tovrel",
  });
  const work = (id: string, title: string, minutes: number, status: string, run_status: string | null, extra: Partial<Job>): Job => ({
    id,
    title,
    status,
    run_status,
    origin: "human",
    created_at: at(minutes),
    agent_name: "Tovrel",
    agent_icon: "sparkles",
    agent_color: "ff9f0a",
    user_name: DEMO_OWNER.name,
    message_count: 6,
    ...extra,
  });
  return [
    run("job_demo_run1", 480, "completed"),
    run("job_demo_run2", 1920, "completed"),
    run("job_demo_run3", 3360, "failed"),
    work("job_demo_a", "Free up disk on the build server", 9, "running", "running", {
      prompt: "The build server is at 81%. Clear old artifacts.",
      last_message: "Removed 14 GB of old build artifacts; cleaning the cache next.",
      asset_ids: ["ast_demo_server"],
      affected_asset_ids: ["ast_demo_server"],
    }),
    work("job_demo_b", "Pay the March invoices", 45, "pending", "awaiting_approval", {
      prompt: "Pay the supplier invoices due this week.",
      last_message: "Three invoices are ready to pay; waiting for your approval.",
      asset_ids: ["ast_demo_finance"],
      affected_asset_ids: [],
    }),
    work("job_demo_c", "Answer the reseller about order 1043", 120, "pending", "awaiting_approval", {
      prompt: "Tell the reseller when order 1043 ships.",
      last_message: "Drafted a reply with the new ship date; waiting for your approval.",
      asset_ids: ["ast_demo_erp", "ast_demo_inbox"],
      affected_asset_ids: [],
    }),
    work("job_demo_d", "Summarise the weekly meeting", 300, "completed", null, {
      prompt: "Summarise this week's meeting notes.",
      last_message: "Added a one-page summary to the notebook.",
      asset_ids: ["ast_demo_notebook"],
      affected_asset_ids: ["ast_demo_notebook"],
    }),
    work("job_demo_e", "Compare search timings with last month", 540, "completed", null, {
      prompt: "How did search speed change since last month?",
      last_message: "Search p95 dropped from 52 ms to 38 ms.",
      asset_ids: ["ast_demo_benchmark"],
      affected_asset_ids: ["ast_demo_benchmark"],
    }),
    work("job_demo_f", "Move the launch milestone", 780, "completed", null, {
      prompt: "Push the launch milestone by a week.",
      last_message: "Moved the launch to the 14th and told the team.",
      asset_ids: ["ast_demo_roadmap"],
      affected_asset_ids: ["ast_demo_roadmap"],
    }),
  ];
}

const CHILD_SCENES: [string, string, string, string?][] = [
  ["Inbox", "tray", "5e5ce6", "Mail and messages"],
  ["Notebook", "book", "bf5af2"],
  ["Finance", "dollarsign.circle", "34c759", "Cash, invoices and payroll"],
  ["Roadmap", "map", "ff375f"],
  ["Builds", "hammer", "30c7c4", "Nightly builds and deploys"],
  ["Orders", "shippingbox", "0a84ff"],
  ["Hiring", "person.2", "ff9f0a", "Two open roles"],
  ["Design", "paintbrush", "ffd60a"],
  ["Support", "lifepreserver", "ff453a", "Questions from customers"],
];

function childScenes(): Scene[] {
  return CHILD_SCENES.map(([name, icon_name, tint, description], index) => ({
    id: `scn_demo_child${index + 1}`,
    name,
    icon_name,
    tint,
    description,
    parent_id: DEMO_SCENE_ID,
  }));
}

/** "15 cells, 3 open, 2 awaiting approval", from the scene's own parts. */
export function demoDescription(cellList: readonly Cell[], jobList: readonly Job[]): string {
  const open = jobList.filter((job) => job.origin !== "schedule" && jobIsOpen(job)).length;
  const awaiting = jobList.filter((job) => job.run_status === "awaiting_approval").length;
  return `${cellList.length} cells, ${open} open, ${awaiting} awaiting approval`;
}

export function demoScene(now: number = Date.now()): FullScene {
  const cellList = cells(now);
  const jobList = jobs(now);
  return {
    id: DEMO_SCENE_ID,
    name: "Tovrel itself",
    description: demoDescription(cellList, jobList),
    parent_id: null,
    icon_name: "sparkles",
    tint: "ff9f0a",
    members: [DEMO_OWNER],
    assets: cellList,
    jobs: jobList,
    scenes: childScenes(),
  };
}

export function emptyDemoScene(): FullScene {
  return {
    id: EMPTY_DEMO_SCENE_ID,
    name: "My Ideas",
    description: "A fresh scene with nothing yet.",
    parent_id: null,
    members: [DEMO_OWNER],
    assets: [],
    jobs: [],
    scenes: [],
  };
}
