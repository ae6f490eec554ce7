// What a world or a scene spent: a seeded report the usage page reads, replaceable in tests.
import { Hono } from "hono";
import type { Json } from "./records.ts";
import { BadRequest, isObject, type Store } from "./store.ts";
import { DEV_USER_ID } from "./seed.ts";

type Env = { Variables: { userId: string } };

const PERIODS = ["day", "week", "month", "all"] as const;
// The other periods are the month's report at another scale, so a chip visibly changes the figures.
const SCALE: Record<(typeof PERIODS)[number], number> = { day: 0.1, week: 0.4, month: 1, all: 3 };

export function seededUsage(): Json {
  return {
    totals: { estimatedCost: 12.5, inputTokens: 182340, outputTokens: 40210, requestCount: 311, hasEstimates: true },
    byDay: [
      { date: "2026-03-03", cost: 1.2 },
      { date: "2026-03-04", cost: 0 },
      { date: "2026-03-05", cost: 6.3 },
      { date: "2026-03-06", cost: 5.0 },
    ],
    byScene: [
      { sceneId: "scn_launch", name: "Launch plan", private: false, cost: 7.5, requestCount: 190 },
      { sceneId: "scn_website", name: "Website", private: true, cost: 2.0, requestCount: 81 },
      { private: true, cost: 3.0, requestCount: 40 },
    ],
    byUser: [
      { userId: DEV_USER_ID, name: "Dev User", privateJobCount: 2, cost: 8.0, jobCount: 5 },
      { userId: "usr_ada", name: "Ada Park", privateJobCount: 0, cost: 3.5, jobCount: 1 },
      { name: "Former member", privateJobCount: 0, cost: 1.0, jobCount: 2 },
    ],
    byProvider: [
      {
        provider: "openai",
        cost: 9.0,
        requestCount: 240,
        hasEstimates: false,
        accounts: [
          { name: "Team key", cost: 6.0, requestCount: 160 },
          { name: "Personal key", cost: 3.0, requestCount: 80 },
        ],
      },
      { provider: "anthropic", cost: 3.5, requestCount: 71, hasEstimates: true, accounts: [{ name: "Workspace", cost: 3.5, requestCount: 71 }] },
    ],
    byModel: [
      { model: "openai/gpt-4.1-mini", cost: 9.0, requestCount: 240 },
      { model: "anthropic/claude/sonnet-4", cost: 3.5, requestCount: 71 },
    ],
  };
}

function scaled(report: Json, factor: number): Json {
  if (factor === 1) return report;
  const walk = (value: unknown, key = ""): unknown => {
    if (Array.isArray(value)) return value.map((v) => walk(v));
    if (isObject(value)) return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, walk(v, k)]));
    if (typeof value === "number" && (key === "cost" || key === "estimatedCost")) return Math.round(value * factor * 10000) / 10000;
    return value;
  };
  return walk(report) as Json;
}

export class UsageArea {
  private report: Json = seededUsage();

  reset(): void {
    this.report = seededUsage();
  }

  /** Test control: `{report}` replaces the month's report; `{report: null}` brings the seed back. */
  control(body: Json): { ok: true } {
    if (body.report === null) this.report = seededUsage();
    else if (isObject(body.report)) this.report = body.report;
    else throw new BadRequest("report must be an object or null");
    return { ok: true };
  }

  answer(store: Store, userId: string, query: Record<string, string>): Json {
    const { scope, id, period = "month", breakdown = "none" } = query;
    if (scope !== "org" && scope !== "scene") throw new BadRequest("scope is org or scene");
    if (!id) throw new BadRequest("id is required");
    store.checkVisible(userId, id);
    if (scope === "org" && store.worldOf(userId, id) !== id) throw new BadRequest("id must name a world for scope org");
    if (!(PERIODS as readonly string[]).includes(period)) throw new BadRequest("period is day, week, month or all");
    if (breakdown !== "none" && breakdown !== "all") throw new BadRequest("breakdown is none or all");
    const report = scaled(this.report, SCALE[period as (typeof PERIODS)[number]]);
    return breakdown === "all" ? report : { totals: report.totals };
  }
}

export function mountUsage(usage: UsageArea, store: () => Store) {
  const area = new Hono<Env>();
  area.get("/usage", (c) => c.json(usage.answer(store(), c.get("userId"), c.req.query())));
  return area;
}
