// Test-mode state: the request log that end-to-end tests read, and scripted failures.
import type { ProviderArea } from "./providers.ts";
import type { IconArea } from "./icons.ts";
import type { UsageArea } from "./usage.ts";
import type { Env as HonoEnv, Hono, HonoRequest } from "hono";
import { jsonBody } from "./jsonBody.ts";
import type { ContentfulStatusCode } from "hono/utils/http-status";
import type { Json } from "./records.ts";
import { BadRequest, type Store } from "./store.ts";
import type { PeopleArea } from "./people.ts";
import type { AccountArea } from "./accounts.ts";
import type { TurnEngine } from "./turnEngine.ts";
import type { ActivityArea } from "./activity.ts";
import type { CellInsidesArea } from "./cellInsides.ts";
import type { UploadArea } from "./uploads.ts";
import type { ScheduleArea } from "./schedules.ts";
import type { ComposerArea } from "./composer.ts";
import { redactCredentialBody, type CredentialArea } from "./credentials.ts";
import type { MeetingArea } from "./meetings.ts";
import type { ConnectionArea } from "./connections.ts";
import type { ChatPageArea } from "./chatPages.ts";
import type { SearchArea } from "./search.ts";
import type { WidgetArea } from "./widgets.ts";
import { shareControlBody, type ShareArea } from "./shares.ts";

export interface LoggedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  // The raw query, so repeated parameters stay visible.
  search: string;
  authorization: string | null;
  origin: string | null;
  contentType: string | null;
  timezone: string | null;
  body: unknown;
  at: number;
}

// One part of a multipart body as the log shows it: a field's text, or a file's name, type, size
// and first bytes (hex), never the whole file.
export type LoggedPart =
  | { name: string; value: string }
  | { name: string; fileName: string; type: string; size: number; firstBytes: string };

interface Hold {
  method: string | null;
  path: string;
  ms: number | null;
  times: number | null;
  waiting: (() => void)[];
}

interface Failure {
  method: string | null;
  path: string;
  status: ContentfulStatusCode;
  body: Json;
  times: number;
}

const LOG_LIMIT = 5000;
const FIRST_BYTES = 16;

const matches = (rule: { method: string | null; path: string }, method: string, path: string) =>
  (rule.method === null || rule.method === method) && (rule.path.endsWith("*") ? path.startsWith(rule.path.slice(0, -1)) : path === rule.path);

/** A file's first bytes in hex: enough to tell its format, never its content. */
const hexHead = (bytes: Uint8Array) => Array.from(bytes.subarray(0, FIRST_BYTES), (b) => b.toString(16).padStart(2, "0")).join("");

async function multipartParts(request: Request): Promise<LoggedPart[] | string> {
  let form: FormData;
  try {
    form = await request.clone().formData();
  } catch {
    return "(unreadable multipart body)";
  }
  const parts: LoggedPart[] = [];
  for (const [name, value] of form.entries()) {
    if (typeof value === "string") {
      parts.push({ name, value });
      continue;
    }
    const firstBytes = hexHead(new Uint8Array(await value.slice(0, FIRST_BYTES).arrayBuffer()));
    parts.push({ name, fileName: value.name, type: value.type, size: value.size, firstBytes });
  }
  return parts;
}

export class TestControls {
  private log_: LoggedRequest[] = [];
  private failures: Failure[] = [];
  private holds: Hold[] = [];

  async log(c: { req: HonoRequest }): Promise<void> {
    let body: unknown = null;
    if ((c.req.header("content-type") ?? "").startsWith("multipart/form-data")) {
      // Read from a copy: the handler parses the same body as a form afterwards.
      body = { parts: await multipartParts(c.req.raw) };
    } else if (c.req.method !== "GET" && c.req.method !== "HEAD") {
      const text = await c.req.text();
      try {
        body = text ? JSON.parse(text) : null;
      } catch {
        body = text;
      }
    }
    this.log_.push({
      method: c.req.method,
      path: c.req.path,
      query: c.req.query(),
      search: new URL(c.req.url).search,
      authorization: c.req.header("authorization") ?? null,
      origin: c.req.header("origin") ?? null,
      contentType: c.req.header("content-type") ?? null,
      timezone: c.req.header("x-tovrel-timezone") ?? null,
      body: redactCredentialBody(c.req.method, c.req.path, body),
      at: Date.now(),
    });
    if (this.log_.length > LOG_LIMIT) this.log_.splice(0, this.log_.length - LOG_LIMIT);
  }

  requests(): LoggedRequest[] {
    return this.log_;
  }

  clearRequests(): void {
    this.log_ = [];
  }

  scriptFailure(spec: Json): { ok: true } {
    const status = spec.status;
    if (typeof spec.path !== "string" || !spec.path.startsWith("/")) throw new BadRequest("path must start with /");
    if (typeof status !== "number" || !Number.isInteger(status) || status < 400 || status > 599)
      throw new BadRequest("status must be 400-599");
    const times = spec.times === undefined ? 1 : spec.times;
    if (typeof times !== "number" || !Number.isInteger(times) || times < 1) throw new BadRequest("times must be a positive whole number");
    this.failures.push({
      method: typeof spec.method === "string" ? spec.method.toUpperCase() : null,
      path: spec.path,
      // Checked to be a 4xx or 5xx status above.
      status: status as ContentfulStatusCode,
      body: spec.body && typeof spec.body === "object" ? (spec.body as Json) : { error: "scripted failure" },
      times,
    });
    return { ok: true };
  }

  // The first scripted failure that matches, counted down; none when nothing is scripted for it.
  takeFailure(method: string, path: string): { status: ContentfulStatusCode; body: Json } | null {
    const at = this.failures.findIndex((f) => matches(f, method, path));
    if (at < 0) return null;
    const failure = this.failures[at];
    failure.times -= 1;
    if (failure.times === 0) this.failures.splice(at, 1);
    return { status: failure.status, body: failure.body };
  }

  // Matching requests wait before they are answered: for `ms` when given, else until released;
  // `times` limits how many requests the hold catches.
  hold(spec: Json): { ok: true } {
    if (typeof spec.path !== "string" || !spec.path.startsWith("/")) throw new BadRequest("path must start with /");
    const ms = spec.ms ?? null;
    if (ms !== null && (typeof ms !== "number" || !(ms > 0))) throw new BadRequest("ms must be a positive number");
    const times = spec.times ?? null;
    if (times !== null && (typeof times !== "number" || !Number.isInteger(times) || times < 1))
      throw new BadRequest("times must be a positive whole number");
    this.holds.push({ method: typeof spec.method === "string" ? spec.method.toUpperCase() : null, path: spec.path, ms, times, waiting: [] });
    return { ok: true };
  }

  async held(method: string, path: string): Promise<void> {
    const hold = this.holds.find((h) => matches(h, method, path) && (h.times === null || h.times > 0));
    if (!hold) return;
    if (hold.times !== null) hold.times -= 1;
    await new Promise<void>((resolve) => {
      hold.waiting.push(resolve);
      if (hold.ms !== null) setTimeout(resolve, hold.ms);
    });
  }

  release(): { released: number } {
    let released = 0;
    for (const hold of this.holds)
      for (const resolve of hold.waiting) {
        resolve();
        released += 1;
      }
    this.holds = [];
    return { released };
  }

  clear(): void {
    this.clearRequests();
    this.failures = [];
    this.release();
  }
}

// Delaying answers: hold matching requests, and let every held one go.
export function mountHoldControls<E extends HonoEnv>(app: Hono<E>, controls: TestControls): void {
  app.post("/__test/hold", async (c) => c.json(controls.hold(await jsonBody(c))));
  app.delete("/__test/hold", (c) => c.json(controls.release()));
}

// Transcripts that the next transcriptions answer, in order.
export function mountComposerControls<E extends HonoEnv>(app: Hono<E>, composer: ComposerArea): void {
  app.post("/__test/transcripts", async (c) => c.json(composer.queue(await jsonBody(c))));
}

// The scripted agent's controls: queue turn scripts (or 409s, or a hold) and read a job whole.
export function mountTurnControls<E extends HonoEnv>(app: Hono<E>, turns: TurnEngine): void {
  app.post("/__test/agent", async (c) => c.json(turns.script(await jsonBody(c), new URL(c.req.url).origin)));
  app.get("/__test/jobs/:id", (c) => c.json(turns.inspect(c.req.param("id"))));
  app.post("/__test/handoff-timeout", async (c) => {
    turns.timeOutHandoff((await jsonBody(c)).callId);
    return c.json({ ok: true });
  });
}

// The server's sign-in configuration (flags over the defaults) and the heartbeats received.
export function mountAccountControls<E extends HonoEnv>(app: Hono<E>, accounts: AccountArea): void {
  app.put("/__test/config", async (c) => {
    return c.json(accounts.setConfig(await jsonBody(c)));
  });
  app.get("/__test/heartbeats", (c) => c.json(accounts.heartbeats));
}

// Uploads: a speed limit on PUT bodies, what each PUT and client log carried, the stored files'
// names, types, sizes and first bytes, a stored folder archive's bytes, and a blank page of the service's origin into which flows load client modules.
export function mountUploadControls<E extends HonoEnv>(app: Hono<E>, uploads: UploadArea): void {
  app.put("/__test/upload-speed", async (c) => {
    const { bytesPerSecond } = await jsonBody(c);
    if (bytesPerSecond !== null && (typeof bytesPerSecond !== "number" || !(bytesPerSecond > 0)))
      throw new BadRequest("bytesPerSecond must be a positive number or null");
    uploads.bytesPerSecond = bytesPerSecond;
    return c.json({ ok: true });
  });
  app.get("/__test/uploads", (c) =>
    c.json({
      puts: uploads.puts,
      clientLogs: uploads.clientLogs,
      files: [...uploads.files.values()].map((file) => ({ name: file.name, type: file.type, size: file.bytes.length, firstBytes: hexHead(file.bytes) })),
    }),
  );
  app.get("/__test/archives/:incoming", (c) => {
    const archive = uploads.archives.get(c.req.param("incoming"));
    return archive ? c.body(new Uint8Array(archive.bytes), 200, { "Content-Type": "application/zip" }) : c.json({ error: "not found" }, 404);
  });
  app.get("/__test/blank", (c) => c.html("<!doctype html><html><head><title>blank</title></head><body></body></html>"));
}

// A subscription's timer: move its next run (`nextInSeconds`), start a run now (`runNow`), or make
// its next run fail (`failNext`).
export function mountScheduleControls<E extends HonoEnv>(app: Hono<E>, schedules: ScheduleArea): void {
  app.post("/__test/schedules", async (c) => c.json(schedules.control(await jsonBody(c))));
}

// Activity: pin the service clock, delay the activity answers, replace a cell's versions or a
// scene's timeline, and write a cell as someone else (which keeps a version like any write).
export function mountActivityControls<E extends HonoEnv>(app: Hono<E>, activity: ActivityArea): void {
  app.post("/__test/clock", async (c) => c.json(activity.pinClock((await jsonBody(c)).at)));
  app.post("/__test/activity-delay", async (c) => {
    activity.setDelay((await jsonBody(c)).ms);
    return c.json({ ok: true });
  });
  app.post("/__test/versions", async (c) => c.json(activity.control.replaceVersions(await jsonBody(c))));
  app.post("/__test/versions/write", async (c) => c.json(activity.control.writeAs(await jsonBody(c))));
  app.post("/__test/timeline", async (c) => c.json(activity.control.replaceTimeline(await jsonBody(c))));
}

// Credential requests: make one (its forms, its scene, already filled or not) and read back what it got.
export function mountCredentialControls<E extends HonoEnv>(app: Hono<E>, credentials: CredentialArea): void {
  app.post("/__test/credential-requests", async (c) => c.json(credentials.create(await jsonBody(c))));
  app.get("/__test/credential-requests/:token", (c) => c.json(credentials.inspect(c.req.param("token"))));
}

// Meeting sockets: what each connection sent, and steering the newest one (text, tone, close,
// drop, drop the next n); admission withheld while `admit` is off.
export function mountMeetingControls<E extends HonoEnv>(app: Hono<E>, meetings: MeetingArea): void {
  app.get("/__test/meetings", (c) => c.json(meetings.reports()));
  app.post("/__test/meetings", async (c) => c.json(meetings.control(await jsonBody(c))));
  app.post("/__test/meetings/admit", async (c) => c.json(meetings.setAdmit((await jsonBody(c)).on)));
}

// Connection links: set one as a test needs it, and a page that posts a window message to the page
// that frames it, so a flow can send one from another origin (localhost against 127.0.0.1).
export function mountConnectionControls<E extends HonoEnv>(app: Hono<E>, connections: ConnectionArea): void {
  app.post("/__test/connections", async (c) => c.json(connections.set(await jsonBody(c))));
  app.get("/__test/post-message", (c) => {
    const type = JSON.stringify(c.req.query("type") ?? "").replace(/</g, "\\u003c");
    return c.html(`<!doctype html><html><body><script>parent.postMessage({ type: ${type} }, "*");</script></body></html>`);
  });
}

// A cell's insides: asset types, field options, reach, shapes and levels, cells put into scenes,
// and requests of this area held for a while.
export function mountCellInsidesControls<E extends HonoEnv>(app: Hono<E>, area: CellInsidesArea): void {
  app.post("/__test/cell-fixtures", async (c) => c.json(area.setFixtures(await jsonBody(c))));
}

// Icons: replace the catalog, switch drawing off, add a drawing with its own image to a world.
export function mountIconControls<E extends HonoEnv>(app: Hono<E>, icons: IconArea): void {
  app.post("/__test/icons", async (c) => c.json(icons.control(await jsonBody(c), new URL(c.req.url).origin)));
}

// Providers: change one (connected, logo), replace a type's items, queue the next crud answers.
export function mountProviderControls<E extends HonoEnv>(app: Hono<E>, providers: ProviderArea): void {
  app.post("/__test/providers", async (c) => c.json(providers.control(await jsonBody(c))));
}

export function mountPeopleControls<E extends HonoEnv>(app: Hono<E>, people: PeopleArea, store: () => Store): void {
  app.post("/__test/join-request", async (c) => {
    const body = await jsonBody(c);
    if (typeof body.sceneId !== "string") throw new BadRequest("sceneId is required");
    return c.json(people.addJoinRequest(store(), body.sceneId, body));
  });
  app.post("/__test/invite-link-state", async (c) => {
    const body = await jsonBody(c);
    if (typeof body.sceneId !== "string") throw new BadRequest("sceneId is required");
    return c.json(people.setLinkState(body.sceneId, body));
  });
  app.post("/__test/accept-mount-link", async (c) => c.json(people.acceptMountLink(store(), await jsonBody(c))));
}

// The chat pages: how long they take to say ready (or never), and how long a turn runs.
export function mountChatPageControls<E extends HonoEnv>(app: Hono<E>, chatPages: ChatPageArea): void {
  app.post("/__test/chat-page", async (c) => c.json(chatPages.configure(await jsonBody(c))));
  app.get("/__test/hostile-frame", (c) => c.html(hostileFrame(c.req.query())));
}

// A page that pretends to be a job's chat page to whatever frames it: it posts forged messages to
// its parent and lists every message it receives, so a flow can show that nothing reached it.
// With `navigate`, it also asks its parent to go to that address, as a cell's own page may.
const FORGED_MESSAGES = [
  { type: "tovrel:ready" },
  { type: "tovrel:jobCreated", jobId: "job_forged" },
  { type: "tovrel:streaming", streaming: true },
];

function hostileFrame(query: Record<string, string>): string {
  const forged = query.navigate ? [...FORGED_MESSAGES, { type: "tovrel:navigate", url: query.navigate }] : FORGED_MESSAGES;
  const setup = JSON.stringify({ forged, repeatMs: Number(query.repeatMs) || 0 }).replace(/</g, "\\u003c");
  return `<!doctype html><html><head><title>hostile</title></head><body>
<ol id="received" aria-label="Received"></ol>
<script>
const setup = ${setup};
window.received = [];
window.addEventListener("message", (event) => {
  window.received.push({ origin: event.origin, data: event.data });
  const item = document.createElement("li");
  item.textContent = event.origin + " " + JSON.stringify(event.data);
  document.getElementById("received").append(item);
});
const forge = () => { for (const message of setup.forged) parent.postMessage(message, "*"); };
forge();
if (setup.repeatMs > 0) setInterval(forge, setup.repeatMs);
</script></body></html>`;
}

// Search: script the next answers of a search (by kind and optionally by text), and read the
// session reports the client sent.
export function mountSearchControls<E extends HonoEnv>(app: Hono<E>, area: SearchArea): void {
  app.post("/__test/search", async (c) => c.json(area.script(await jsonBody(c))));
  app.get("/__test/search/sessions", (c) => c.json(area.sessions));
}

// A cell's widget as the cards fetch it: other data in its place (null for none), or a slow answer.
export function mountWidgetControls<E extends HonoEnv>(app: Hono<E>, area: WidgetArea): void {
  app.post("/__test/widget", async (c) => c.json(area.script(await jsonBody(c))));
}

// Usage: replace the report every usage request answers (`{report}`; `{report: null}` for the seed).
export function mountUsageControls<E extends HonoEnv>(app: Hono<E>, usage: UsageArea): void {
  app.post("/__test/usage", async (c) => c.json(usage.control(await jsonBody(c))));
}

// Published links: make one (`cellIds` default to the scene's Public-layer cells; `carrier` "global"
// has its page set the window global as the service's pages do, else a JSON element), send change
// notices down its live streams (answers when the last went out), and cut those streams.
export function mountShareControls<E extends HonoEnv>(app: Hono<E>, area: ShareArea, store: () => Store): void {
  app.post("/__test/share", async (c) => {
    const share = area.create(store(), await jsonBody(c));
    const origin = new URL(c.req.url).origin;
    return c.json({ token: share.token, url: `${origin}/share/scene/${encodeURIComponent(share.sceneId)}/${encodeURIComponent(share.token)}` });
  });
  app.post("/__test/share/ping", async (c) => {
    const { sceneId, count, intervalMs } = shareControlBody(await jsonBody(c));
    return c.json({ at: await area.ping(sceneId, count, intervalMs) });
  });
  app.post("/__test/share/drop", (c) => c.json({ dropped: area.dropStreams() }));
  app.get("/__test/share/streams", (c) => c.json({ open: area.openCount() }));
}
