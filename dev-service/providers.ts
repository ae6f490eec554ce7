// The outside providers a world can add cells from: the providers list and the wider catalog,
// browsing a provider's items, creating and deleting items there, and the scene's starter
// suggestions. Each world gets its own copy of the seed the first time it is asked for.
import { Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { Json } from "./records.ts";
import { BadRequest, isObject, newId, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

export interface Item {
  id: string;
  name: string;
  description: string;
  accountId?: string;
  parentId?: string;
  metadata?: Json;
}

export interface ProviderRecord extends Json {
  id: string;
  name: string;
  connected: boolean;
  requiresConnection: boolean;
  assetTypes: Json[];
}

interface World {
  providers: ProviderRecord[];
  catalog: ProviderRecord[];
  // provider id -> type id -> items
  items: Map<string, Map<string, Item[]>>;
}

export const CATALOG_SIZE = 75;

const repoType = { id: "repository", name: "Repository", icon: "arrow.triangle.branch", hasSearch: true };
const accountCreate = (buttonLabel: string) => ({
  create: { method: "oauth", buttonLabel, buttonSubtitle: "Sign in with another account" },
  delete: { confirm: "Disconnect this account? Cells that use it stop updating." },
});

function seedProviders(): ProviderRecord[] {
  return [
    {
      id: "github",
      name: "GitHub",
      connected: true,
      requiresConnection: true,
      icon: "chevron.left.forwardslash.chevron.right",
      color: "24292f",
      authType: "oauth",
      oauthProvider: "github",
      assetTypes: [
        { ...repoType, crud: { delete: { confirm: "Delete this repository at the provider?" } } },
        { id: "account", name: "Account", icon: "person.circle.fill", hasSearch: false, crud: accountCreate("Connect another account") },
      ],
    },
    {
      id: "google_sheets",
      name: "Google Sheets",
      connected: false,
      requiresConnection: true,
      icon: "tablecells",
      color: "#0f9d58",
      authType: "oauth",
      oauthProvider: "google",
      instructionText: "Sign in with Google to pick sheets.",
      assetTypes: [
        {
          id: "sheet",
          name: "Sheet",
          icon: "tablecells",
          hasSearch: true,
          crud: {
            create: {
              method: "form",
              buttonLabel: "New sheet",
              buttonSubtitle: "An empty sheet in your drive",
              fields: [{ id: "name", label: "Name", required: true, type: { kind: "text" } }],
            },
          },
        },
        { id: "account", name: "Account", icon: "person.circle.fill", hasSearch: false, crud: accountCreate("Connect Google") },
      ],
    },
    {
      id: "gmail",
      name: "Gmail",
      connected: false,
      requiresConnection: true,
      icon: "envelope",
      color: "c5221f",
      authType: "oauth",
      oauthProvider: "google",
      assetTypes: [{ id: "label", name: "Label", icon: "envelope", hasSearch: true }],
    },
    {
      id: "slack",
      name: "Slack",
      connected: false,
      requiresConnection: true,
      icon: "number",
      color: "4a154b",
      authType: "oauth",
      assetTypes: [{ id: "channel", name: "Channel", icon: "number", hasSearch: true }],
    },
    {
      id: "google_calendar",
      name: "Google Calendar",
      connected: false,
      requiresConnection: true,
      icon: "calendar",
      color: "1a73e8",
      authType: "oauth",
      oauthProvider: "google",
      assetTypes: [{ id: "calendar", name: "Calendar", icon: "calendar", hasSearch: false }],
    },
    {
      id: "figma",
      name: "Figma",
      connected: false,
      requiresConnection: true,
      // A logo that never loads: the glyph falls back to the icon.
      logoUrl: "/logos/figma-missing.png",
      icon: "paintbrush.pointed",
      color: "a259ff",
      assetTypes: [{ id: "file", name: "File", icon: "doc", hasSearch: true }],
    },
    {
      id: "web_pages",
      name: "Web pages",
      connected: false,
      requiresConnection: false,
      icon: "globe",
      assetTypes: [
        {
          id: "page",
          name: "Page",
          icon: "globe",
          hasSearch: true,
          crud: {
            create: {
              buttonLabel: "Add a page",
              fields: [
                { id: "name", label: "Name", type: { kind: "text" } },
                { id: "url", label: "Address", required: true, type: { kind: "text" } },
              ],
            },
          },
        },
      ],
    },
    {
      id: "pairing",
      name: "Phone pairing",
      connected: false,
      requiresConnection: false,
      icon: "iphone",
      assetTypes: [{ id: "device", name: "Device", icon: "iphone", hasSearch: false, crud: { create: { method: "qr_scan" } } }],
    },
    // Offered elsewhere in the client, never in the grid.
    { id: "uploads", name: "Uploads", connected: true, requiresConnection: false, addAction: "upload", icon: "tray.and.arrow.down", assetTypes: [] },
  ];
}

const CATALOG_ICONS = ["cube", "cloud", "chart.bar", "cylinder", "folder", "bell", "megaphone", "key"];

function seedCatalog(): ProviderRecord[] {
  return Array.from({ length: CATALOG_SIZE }, (_, i) => {
    const n = String(i + 1).padStart(2, "0");
    return {
      id: `mcp_tool_${n}`,
      name: `Toolkit ${n}`,
      connected: false,
      requiresConnection: true,
      icon: CATALOG_ICONS[i % CATALOG_ICONS.length],
      assetTypes: [{ id: "server", name: "Server", icon: "server.rack", hasSearch: false }],
    };
  });
}

function seedItems(): Map<string, Map<string, Item[]>> {
  const repos: Item[] = [
    { id: "acme/website", name: "acme/website", description: "The public site", accountId: "acc_gh_1", metadata: { stars: 12 } },
    { id: "acme/api", name: "acme/api", description: "Service and workers", accountId: "acc_gh_1" },
    { id: "acme/docs", name: "acme/docs", description: "Handbook and guides", accountId: "acc_gh_1" },
  ];
  const accounts: Item[] = [{ id: "acc_gh_1", name: "dev-user", description: "Connected account" }];
  const sheets: Item[] = [
    { id: "sheet_budget", name: "Budget 2026", description: "Finance" },
    { id: "sheet_hiring", name: "Hiring pipeline", description: "People" },
  ];
  return new Map([
    ["github", new Map([["repository", repos], ["account", accounts]])],
    ["google_sheets", new Map([["sheet", sheets], ["account", []]])],
  ]);
}

const SUGGESTIONS = [
  { label: "Plan the week", prompt: "Draft a plan for this week from the scene's open work." },
  { label: "Summarise the news", prompt: "Summarise what changed in our tools since yesterday." },
];

export class ProviderArea {
  private worlds = new Map<string, World>();
  private crudAnswers: Json[] = [];

  reset(): void {
    this.worlds.clear();
    this.crudAnswers = [];
  }

  world(orgId: string): World {
    let world = this.worlds.get(orgId);
    if (!world) {
      world = { providers: seedProviders(), catalog: seedCatalog(), items: seedItems() };
      this.worlds.set(orgId, world);
    }
    return world;
  }

  provider(orgId: string, id: string): ProviderRecord {
    const world = this.world(orgId);
    const found = world.providers.find((p) => p.id === id) ?? world.catalog.find((p) => p.id === id);
    if (!found) throw new NotFound("provider not found");
    return found;
  }

  items(orgId: string, providerId: string, typeId: string): Item[] {
    const byType = this.world(orgId).items;
    let types = byType.get(providerId);
    if (!types) byType.set(providerId, (types = new Map<string, Item[]>()));
    let list = types.get(typeId);
    if (!list) types.set(typeId, (list = []));
    return list;
  }

  browse(orgId: string, providerId: string, typeId: string): Json {
    const provider = this.provider(orgId, providerId);
    if (provider.requiresConnection && !provider.connected) return { items: [], needsConnection: true };
    return { items: structuredClone(this.items(orgId, providerId, typeId)), needsConnection: false };
  }

  crud(orgId: string, providerId: string, body: Json): Json {
    const provider = this.provider(orgId, providerId);
    const scripted = this.crudAnswers.shift();
    if (scripted) return scripted;
    const type = typeof body.type === "string" ? body.type : "";
    if (!provider.assetTypes.some((t) => t.id === type)) throw new BadRequest("unknown asset type");
    const items = this.items(orgId, providerId, type);
    if (body.operation === "delete") {
      const at = items.findIndex((item) => item.id === body.itemId);
      if (at < 0) return { error: "That item is already gone." };
      items.splice(at, 1);
      return { ok: true };
    }
    if (body.operation !== "create") throw new BadRequest("operation must be create or delete");
    const fields = isObject(body.fields) ? body.fields : {};
    const name = typeof body.name === "string" && body.name.trim() ? body.name.trim() : typeof fields.url === "string" ? fields.url : "";
    if (!name) return { error: "A name is needed." };
    const item: Item = { id: newId("itm_"), name, description: "", accountId: `acc_${providerId}`, metadata: { fields } };
    items.push(item);
    return { item };
  }

  /** Connects every provider of the world that signs in through `signIn`, the way a finished account sign-in does. */
  connect(orgId: string, signIn: string): number {
    let count = 0;
    for (const p of this.world(orgId).providers) {
      if ((p.oauthProvider ?? p.id) === signIn || p.id === signIn) {
        p.connected = true;
        count += 1;
      }
    }
    return count;
  }

  /** Test control: change a provider, replace a type's items, or queue the next crud answers. */
  control(spec: Json): Json {
    if (Array.isArray(spec.crudAnswers)) {
      this.crudAnswers.push(...spec.crudAnswers.filter(isObject));
      return { ok: true };
    }
    if (typeof spec.world !== "string" || typeof spec.provider !== "string") throw new BadRequest("world and provider are required");
    if (isObject(spec.set)) Object.assign(this.provider(spec.world, spec.provider), spec.set);
    if (typeof spec.type === "string" && Array.isArray(spec.items)) {
      const list = this.items(spec.world, spec.provider, spec.type);
      list.splice(0, list.length, ...(spec.items as unknown as Item[]));
    }
    if (typeof spec.connectedCount === "number") {
      const providers = this.world(spec.world).providers;
      providers.forEach((p, i) => (p.connected = i < (spec.connectedCount as number)));
    }
    return { ok: true };
  }
}

export function mountProviders(area: ProviderArea, store: () => Store): Hono<Env> {
  const app = new Hono<Env>();
  const worldOf = (userId: string, orgId: string | undefined): string => {
    if (!orgId) throw new BadRequest("orgId is required");
    store().checkVisible(userId, orgId);
    return orgId;
  };

  app.get("/providers", (c) => c.json(structuredClone(area.world(worldOf(c.get("userId"), c.req.query("orgId"))).providers)));
  app.get("/mcp/catalog", (c) => c.json(structuredClone(area.world(worldOf(c.get("userId"), c.req.query("orgId"))).catalog)));
  app.get("/providers/:id/browse", (c) => {
    const orgId = worldOf(c.get("userId"), c.req.query("orgId"));
    const sceneId = c.req.query("sceneId");
    if (sceneId) store().checkVisible(c.get("userId"), sceneId);
    return c.json(area.browse(orgId, c.req.param("id"), c.req.query("type") ?? ""));
  });
  app.post("/providers/:id/crud", async (c) => {
    const body = await jsonBody(c);
    const orgId = worldOf(c.get("userId"), typeof body.orgId === "string" ? body.orgId : undefined);
    return c.json(area.crud(orgId, c.req.param("id"), body));
  });
  app.get("/scenes/:id/welcome", (c) => {
    store().checkVisible(c.get("userId"), c.req.param("id"));
    return c.json({ suggestions: SUGGESTIONS });
  });
  return app;
}

/**
 * A provider's account sign-in, told from the app's own sign-in by `orgId`: it stands in for the
 * provider's consent page and connects every provider of the world that signs in through it.
 * The session token in the address says who connects; without a valid one nothing changes.
 */
export function mountProviderSignIn(
  app: Hono<Env>,
  area: ProviderArea,
  userFor: (token: string | null) => string | null | undefined,
  store: () => Store,
): void {
  app.get("/auth/:provider", async (c, next) => {
    const orgId = c.req.query("orgId");
    if (orgId === undefined) return next();
    const userId = userFor(c.req.query("token") ?? null);
    if (!userId) return c.html("<!doctype html><p>Sign in to Tovrel first.</p>", 401);
    if (!orgId) return c.html("<!doctype html><p>No workspace was named.</p>", 400);
    store().checkVisible(userId, orgId);
    const count = area.connect(orgId, c.req.param("provider"));
    return c.html(`<!doctype html><title>Connected</title><p>Connected ${count} provider${count === 1 ? "" : "s"}. You can close this window.</p>`);
  });
}
