// The dev-service application: sign-in, the API the web client calls, the two event streams, the
// built client with a single-page fallback, and (in test mode) the /__test/ controls.
import { readFile, stat } from "node:fs/promises";
import path from "node:path";
import { Hono, type Context } from "hono";
import { cors } from "hono/cors";
import { createMiddleware } from "hono/factory";
import { getConnInfo } from "@hono/node-server/conninfo";
import { mountCellPages } from "./cellPages.ts";
import { mountChatHistory } from "./chatHistory.ts";
import { loginPage } from "./loginPage.ts";
import type { Json } from "./records.ts";
import { DEV_USER_ID } from "./seed.ts";
import { desktopHandBack, handBackAddress, Sessions } from "./sessions.ts";
import { AccountArea, mountAccounts } from "./accounts.ts";
import { jsonBody } from "./jsonBody.ts";
import { sceneArrangement } from "./sceneArrangement.ts";
import { mountSceneLayers } from "./sceneLayers.ts";
import { mountPeople, PeopleArea } from "./people.ts";
import { mountCellExports } from "./cellExports.ts";
import { mountCellTransfer } from "./cellTransfer.ts";
import { BadRequest, Conflict, Forbidden, isObject, NotFound, Refusal, Store } from "./store.ts";
import { StreamHub, type PushMode } from "./streams.ts";
import {
  mountAccountControls,
  mountActivityControls,
  mountCellInsidesControls,
  mountChatPageControls,
  mountSearchControls,
  mountWidgetControls,
  mountShareControls,
  mountConnectionControls,
  mountProviderControls,
  mountIconControls,
  mountCredentialControls,
  mountMeetingControls,
  mountComposerControls,
  mountHoldControls,
  mountUsageControls,
  mountScheduleControls,
  mountTurnControls,
  mountUploadControls,
  mountPeopleControls,
  TestControls,
} from "./testControls.ts";
import { CredentialArea, mountCredentials } from "./credentials.ts";
import { ConnectionArea, mountConnections } from "./connections.ts";
import { TurnEngine } from "./turnEngine.ts";
import { mountTurns } from "./turns.ts";
import { mountUploads, UploadArea } from "./uploads.ts";
import { mountJobs } from "./jobs.ts";
import { mountSchedules, ScheduleArea } from "./schedules.ts";
import { ActivityArea, mountActivity } from "./activity.ts";
import { MeetingArea } from "./meetings.ts";
import { ComposerArea, mountComposer } from "./composer.ts";
import { CellInsidesArea, mountCellInsides } from "./cellInsides.ts";
import { mountProviders, mountProviderSignIn, ProviderArea } from "./providers.ts";
import { IconArea, mountDrawnIconFiles, mountIcons } from "./icons.ts";
import { mountPublicSite } from "./publicSite.ts";
import { mountUsage, UsageArea } from "./usage.ts";
import { BrandArea, mountBrand } from "./brand.ts";
import { ChatPageArea, mountChatPages } from "./chatPages.ts";
import { mountSearch, SearchArea } from "./search.ts";
import { mountWidgets, WidgetArea } from "./widgets.ts";
import { mountShareApi, mountSharePages, ShareArea } from "./shares.ts";
import { CONTENT_POLICY, policyFor } from "../src/lib/contentPolicy.ts";

export interface AppOptions {
  // Enables the developer sign-ins (/dev/login and the /login page).
  dev: boolean;
  // Enables /__test/ and the request log; implies dev.
  test: boolean;
  distDir: string;
  // The port it listens on: in test mode, a client on http://localhost at this port is a second
  // client origin, so origin checks can be tried across two real origins.
  port?: number;
  // The connecting peer's address; the node adapter's by default.
  peerAddress?: (c: Context) => string | undefined;
}

type Env = { Variables: { userId: string } };

export const ALLOWED_ORIGINS = ["tovrel://localhost", "http://localhost:1420", "http://127.0.0.1:1420"];

// Paths that belong to the service; everything else is the client's and falls back to index.html.
const SERVICE_PATH = /^\/(api|auth|connect|dev|__test|v1|v2|v2-job|v2-chat|blueprints|share)(\/|$)|^\/(health|login|signup|account)$|^\/icons\/drawn\/|^\/(design|_fonts)\//;

const MIME: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".ttf": "font/ttf",
  ".txt": "text/plain; charset=utf-8",
  ".webmanifest": "application/manifest+json",
};

export function isLoopback(address: string | undefined): boolean {
  if (!address) return false;
  const v4 = address.startsWith("::ffff:") ? address.slice(7) : address;
  return v4 === "::1" || /^127\.\d+\.\d+\.\d+$/.test(v4);
}

function defaultPeer(c: Context): string | undefined {
  try {
    return getConnInfo(c).remote.address;
  } catch {
    return undefined;
  }
}

function bearer(c: Context): string | null {
  const match = /^Bearer (.+)$/.exec(c.req.header("authorization") ?? "");
  return match ? match[1] : null;
}

export function createApp(options: AppOptions) {
  const dev = options.dev || options.test;
  const peer = options.peerAddress ?? defaultPeer;
  const sessions = new Sessions();
  let store = new Store();
  const hub = new StreamHub(() => store);
  hub.attach(store);
  const controls = new TestControls();
  const turns = new TurnEngine((userId, sceneId) => store.canSee(userId, sceneId));
  const accounts = new AccountArea();
  const uploads = new UploadArea();
  const schedules = new ScheduleArea(() => store);
  const activity = new ActivityArea(() => store);
  const composer = new ComposerArea();
  const credentials = new CredentialArea((token, output) =>
    turns.completeWaiting((tool) => isObject(tool.input) && tool.input.collect_token === token, output),
  );
  const meetings = new MeetingArea(() => store, sessions, ALLOWED_ORIGINS);
  const connections = new ConnectionArea();
  const providers = new ProviderArea();
  const icons = new IconArea();
  const usage = new UsageArea();
  const brand = new BrandArea();
  const cellInsides = new CellInsidesArea(() => store);
  const people = new PeopleArea();
  const chatPages = new ChatPageArea(() => store);
  const clientOrigins = options.test && options.port ? [...ALLOWED_ORIGINS, `http://localhost:${options.port}`] : ALLOWED_ORIGINS;
  const search = new SearchArea();
  const widgets = new WidgetArea();
  const shares = new ShareArea();

  const app = new Hono<Env>();

  app.onError((error, c) => {
    if (error instanceof NotFound) return c.json({ error: error.message }, 404);
    if (error instanceof BadRequest) return c.json({ error: error.message }, 400);
    if (error instanceof Forbidden) return c.json({ error: error.message }, 403);
    if (error instanceof Refusal) return c.json({ error: error.message, ...error.extra }, 409);
    if (error instanceof Conflict) return c.json({ error: error.message }, 409);
    console.error("[dev-service]", error);
    return c.json({ error: "internal error" }, 500);
  });

  app.use(
    "*",
    cors({
      origin: (origin) => (clientOrigins.includes(origin) ? origin : null),
      allowMethods: ["GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"],
      allowHeaders: ["Authorization", "Content-Type", "X-Tovrel-Timezone"],
      exposeHeaders: ["X-Tovrel-Job-Id"],
      // Experience pages are fetched with credentials included.
      credentials: true,
      maxAge: 600,
    }),
  );

  if (options.test) {
    app.use("*", async (c, next) => {
      if (c.req.path.startsWith("/__test/") || c.req.method === "OPTIONS") return next();
      if (!SERVICE_PATH.test(c.req.path)) {
        await controls.held(c.req.method, c.req.path);
        return next();
      }
      await controls.log(c);
      await controls.held(c.req.method, c.req.path);
      const scripted = controls.takeFailure(c.req.method, c.req.path);
      if (scripted) return c.json(scripted.body, scripted.status);
      return next();
    });
  }

  const onlyDev = createMiddleware(async (c, next) => {
    if (!dev) return c.json({ error: "not found" }, 404);
    if (!isLoopback(peer(c))) return c.json({ error: "developer sign-in is for this machine only" }, 403);
    return next();
  });

  // --- sign-in, no token ---

  app.get("/health", (c) => c.json({ status: "ok", service: "tovrel-dev" }));

  app.post("/dev/login", onlyDev, (c) => {
    const token = sessions.issue(DEV_USER_ID);
    return c.json({ token, user: store.user(DEV_USER_ID) });
  });

  app.get("/login", onlyDev, (c) =>
    c.html(loginPage({ returnTo: c.req.query("returnTo") ?? "", client: c.req.query("client") ?? "" }, store.user(DEV_USER_ID)!.name)),
  );

  app.post("/login", onlyDev, async (c) => {
    const form = await c.req.parseBody();
    const token = sessions.issue(DEV_USER_ID);
    if (form.client === "desktop") return c.redirect(desktopHandBack(token), 303);
    const returnTo = typeof form.returnTo === "string" ? form.returnTo : "";
    return c.redirect(handBackAddress(returnTo, new URL(c.req.url).origin, token), 303);
  });

  // The providers' sign-in addresses and the sign-up page all lead to the one dev sign-in page.
  const toLogin = (c: Context) => c.redirect(`/login${new URL(c.req.url).search}`, 302);
  mountProviderSignIn(app, providers, (token) => sessions.userFor(token), () => store);
  app.get("/auth/:provider/signin", toLogin);
  app.get("/auth/github", toLogin);
  app.get("/signup", toLogin);

  // --- signed-in API ---

  const requireUser = createMiddleware<Env>(async (c, next) => {
    const token = c.req.path.endsWith("/stream") ? (c.req.query("token") ?? null) : bearer(c);
    const userId = sessions.userFor(token);
    if (!userId || !store.user(userId)) return c.json({ error: "unauthorized" }, 401);
    c.set("userId", userId);
    return next();
  });
  mountCellPages(app, () => store, sessions, requireUser);
  // A share link's own token, never a session, opens these; they answer before the session check.
  mountShareApi(app, shares, () => store);
  mountSharePages(app, shares, () => store, options.distDir);
  app.use("/auth/me", requireUser);
  app.use(
    "/api/*",
    createMiddleware<Env>((c, next) => (c.req.path === "/api/config" || (c.req.path === "/api/icons" && c.req.method === "GET") ? next() : requireUser(c, next))),
  );

  mountTurns(app, turns, requireUser);
  mountChatHistory(app);
  mountAccounts(app, accounts, () => store, sessions, requireUser);
  mountUploads(app, uploads, () => store);
  mountJobs(app, () => store);
  mountSchedules(app, schedules);
  mountActivity(app, activity, () => store);
  mountWidgets(app, widgets, () => store);
  mountComposer(app, composer, () => store);
  mountCredentials(app, credentials);
  mountConnections(app, connections);
  mountBrand(app, brand, () => store);
  mountChatPages(app, chatPages, () => store, sessions, clientOrigins);

  app.get("/auth/me", (c) => c.json(store.user(c.get("userId"))));
  app.patch("/auth/me", async (c) => c.json(store.setLanguage(c.get("userId"), (await jsonBody(c)).language)));

  app.get("/api/worlds", (c) => c.json(store.worlds(c.get("userId"))));
  app.post("/api/worlds", async (c) => {
    const body = await jsonBody(c);
    return c.json(store.createScene(c.get("userId"), { ...body, parentId: null, parent_id: null }));
  });
  app.post("/api/scenes", async (c) => {
    const body = await jsonBody(c);
    if (typeof body.parentId !== "string" && typeof body.parent_id !== "string") throw new BadRequest("parentId is required");
    return c.json(store.createScene(c.get("userId"), body));
  });

  app.get("/api/scenes/:id/children", (c) =>
    c.json(store.descendants(c.get("userId"), c.req.param("id"), c.req.query("includeArchived") === "true")),
  );
  app.put("/api/scenes/:id", async (c) => c.json(store.updateScene(c.get("userId"), c.req.param("id"), await jsonBody(c))));
  app.get("/api/scenes/:id/full", (c) => c.json(store.full(c.get("userId"), c.req.param("id"))));
  app.get("/api/scenes/:id/fetch", (c) => c.json(store.fetch(c.get("userId"), c.req.param("id"), c.req.query("since"))));
  app.get("/api/scenes/:id/fetch/stream", (c) => {
    const sceneId = c.req.param("id");
    store.checkVisible(c.get("userId"), sceneId);
    return hub.sceneStream(c, c.get("userId"), sceneId, c.req.query("head") || null);
  });
  app.get("/api/scenes/:id/layer-chrome", (c) => c.json(store.layerChrome(c.get("userId"), c.req.param("id"))));
  app.get("/api/scenes/:id/layer-audiences", (c) => c.json(store.layerAudiences(c.get("userId"), c.req.param("id"))));
  app.post("/api/scenes/:id/cells/:cellId/open", (c) => {
    store.cell(c.get("userId"), c.req.param("id"), c.req.param("cellId"));
    return c.json({ ok: true });
  });

  app.post("/api/scenes/:id/assets", async (c) => c.json(store.createCell(c.get("userId"), c.req.param("id"), await jsonBody(c))));
  app.put("/api/scenes/:id/assets/reorder", async (c) => {
    store.reorder(c.get("userId"), c.req.param("id"), (await jsonBody(c)).updates);
    return c.json({ ok: true });
  });
  app.put("/api/scenes/:id/assets/:cellId", async (c) => {
    const body = await jsonBody(c);
    if (!isObject(body.view_config)) throw new BadRequest("view_config is required");
    store.updateCell(c.get("userId"), c.req.param("id"), c.req.param("cellId"), { view_config: body.view_config });
    return c.json({ ok: true });
  });
  app.patch("/api/scenes/:id/assets/:cellId", async (c) => {
    const body = await jsonBody(c);
    if (body.commit !== undefined && typeof body.commit !== "boolean") throw new BadRequest("commit must be true or false");
    if (body.fields !== undefined && !isObject(body.fields)) throw new BadRequest("fields must be an object");
    if (body.name !== undefined && (typeof body.name !== "string" || body.name.trim() === "")) throw new BadRequest("name must not be empty");
    return c.json(store.updateCell(c.get("userId"), c.req.param("id"), c.req.param("cellId"), { fields: body.fields, name: body.name }));
  });
  app.post("/api/scenes/:id/assets/:cellId/layer", async (c) =>
    c.json(store.setLayer(c.get("userId"), c.req.param("id"), c.req.param("cellId"), (await jsonBody(c)).layer)),
  );
  app.delete("/api/scenes/:id/assets/:cellId", (c) => {
    store.removeCell(c.get("userId"), c.req.param("id"), c.req.param("cellId"));
    return c.json({ ok: true });
  });

  app.route("/api", sceneArrangement(() => store));
  app.route("/api", mountSceneLayers(() => store));
  app.route("/api", mountPeople(people, () => store));
  app.route("/api", mountCellExports(() => store));
  app.route("/api", mountCellTransfer(() => store));
  app.route("/api", mountCellInsides(cellInsides, () => store));
  app.route("/api", mountProviders(providers, () => store));
  app.route("/api", mountIcons(icons, () => store));
  app.route("/api", mountPublicSite(() => store));
  app.route("/api", mountUsage(usage, () => store));
  mountDrawnIconFiles(app, icons);
  app.route("/api", mountSearch(search, () => store, (userId, jobId) => turns.messageTexts(userId, jobId)));

  app.get("/api/me/arrivals", (c) => c.json({ arrivals: store.arrivals(c.get("userId")) }));
  app.post("/api/me/arrivals/:id/seen", (c) => {
    store.markSeen(c.get("userId"), c.req.param("id"));
    return c.json({ ok: true });
  });
  app.get("/api/me/stream", (c) => hub.userStream(c, c.get("userId")));

  app.get("/api/address", (c) => {
    const target = store.resolveAddress(c.get("userId"), c.req.query("ref") ?? "");
    return target ? c.json(target) : c.json({ error: "not found" }, 404);
  });

  // --- test controls ---

  if (options.test) {
    app.post("/__test/reset", (c) => {
      store = new Store();
      hub.attach(store);
      sessions.clear();
      controls.clear();
      turns.reset();
      accounts.reset();
      uploads.reset();
      schedules.reset();
      composer.reset();
      credentials.reset();
      meetings.reset();
      connections.reset();
      providers.reset();
      icons.reset();
      people.reset();
      usage.reset();
      brand.reset();
      chatPages.reset();
      search.reset();
      widgets.reset();
      shares.reset();
      return c.json({ ok: true });
    });
    app.post("/__test/token", async (c) => {
      const body = await jsonBody(c);
      const userId = typeof body.userId === "string" ? body.userId : DEV_USER_ID;
      if (!store.user(userId)) throw new NotFound("no such user");
      return c.json({ token: sessions.issue(userId) });
    });
    app.post("/__test/scene-change", async (c) => {
      const body = await jsonBody(c);
      if (typeof body.sceneId !== "string") throw new BadRequest("sceneId is required");
      const via = (body.via ?? "delta") as PushMode;
      if (!["delta", "notice", "none"].includes(via)) throw new BadRequest("via is delta, notice or none");
      if (body.upsert !== undefined && !(Array.isArray(body.upsert) && body.upsert.every(isObject)))
        throw new BadRequest("upsert must be a list of objects");
      if (body.remove !== undefined && !(Array.isArray(body.remove) && body.remove.every((id) => typeof id === "string")))
        throw new BadRequest("remove must be a list of ids");
      if (body.scene !== undefined && !isObject(body.scene)) throw new BadRequest("scene must be an object");
      const sceneId = body.sceneId;
      const head = hub.withMode(via, () =>
        store.change(sceneId, { upsert: body.upsert as Json[] | undefined, remove: body.remove as string[] | undefined, scene: body.scene as Json | undefined }),
      );
      return c.json({ head });
    });
    app.post("/__test/memberships", (c) => {
      hub.tellEveryone({ type: "memberships" });
      return c.json({ ok: true });
    });
    app.post("/__test/fail", async (c) => c.json(controls.scriptFailure(await jsonBody(c))));
    app.get("/__test/requests", (c) => c.json(controls.requests()));
    app.delete("/__test/requests", (c) => {
      controls.clearRequests();
      return c.json({ ok: true });
    });
    app.get("/__test/streams", (c) => c.json(hub.openCount()));
    mountTurnControls(app, turns);
    mountAccountControls(app, accounts);
    mountUploadControls(app, uploads);
    mountPeopleControls(app, people, () => store);
    mountScheduleControls(app, schedules);
    mountActivityControls(app, activity);
    mountComposerControls(app, composer);
    mountHoldControls(app, controls);
    mountCredentialControls(app, credentials);
    mountMeetingControls(app, meetings);
    mountConnectionControls(app, connections);
    mountProviderControls(app, providers);
    mountIconControls(app, icons);
    mountUsageControls(app, usage);
    mountCellInsidesControls(app, cellInsides);
    mountChatPageControls(app, chatPages);
    mountSearchControls(app, search);
    mountWidgetControls(app, widgets);
    mountShareControls(app, shares, () => store);
  }

  // --- the built client ---

  app.all("*", async (c) => {
    if (SERVICE_PATH.test(c.req.path) || (c.req.method !== "GET" && c.req.method !== "HEAD"))
      return c.json({ error: "not found" }, 404);
    return serveClient(c, options.distDir);
  });

  return { app, hub, store: () => store, schedules, meetings };
}

async function serveClient(c: Context, distDir: string): Promise<Response> {
  const root = path.resolve(distDir);
  let relative: string;
  try {
    relative = decodeURIComponent(c.req.path);
  } catch {
    return c.json({ error: "bad path" }, 400);
  }
  const file = path.resolve(root, `.${path.posix.normalize(relative)}`);
  if (file.startsWith(root + path.sep) && (await isFile(file))) {
    const type = MIME[path.extname(file).toLowerCase()] ?? "application/octet-stream";
    const cache = file.includes(`${path.sep}assets${path.sep}`) ? "public, max-age=31536000, immutable" : "no-cache";
    const policy = policyFor(`/${path.relative(root, file).split(path.sep).join("/")}`);
    return c.body(await readFile(file), 200, { "Content-Type": type, "Cache-Control": cache, "Content-Security-Policy": policy });
  }
  // A missing asset is a real 404; a missing page is a client route.
  if (path.extname(relative)) return c.json({ error: "not found" }, 404);
  const index = path.join(root, "index.html");
  if (!(await isFile(index))) return c.json({ error: `the web client is not built (no ${index})` }, 404);
  return c.body(await readFile(index), 200, {
    "Content-Type": MIME[".html"],
    "Cache-Control": "no-cache",
    "Content-Security-Policy": CONTENT_POLICY,
  });
}

async function isFile(file: string): Promise<boolean> {
  try {
    return (await stat(file)).isFile();
  } catch {
    return false;
  }
}
