// The service's chat pages, framed by the client's job sheet: a new job's page (`/v2-chat/{sceneId}`)
// and a job's page (`/v2-job/{id}`). Each signs in with the token in its own address, says it is
// ready to its parent, and turns the parent's messages into calls of the job endpoints below with
// that token as the bearer. A turn is scripted: the job runs for `turnMs`, then answers.
import type { Context, Hono } from "hono";
import { jsonBody } from "./jsonBody.ts";
import { escapeHtml } from "./loginPage.ts";
import type { Job, Json } from "./records.ts";
import type { Sessions } from "./sessions.ts";
import { BadRequest, isObject, newId, NotFound, type Store } from "./store.ts";

type Env = { Variables: { userId: string } };

/** A line of a job's conversation; "tool" lines tell what the agent did between its words. */
export type ChatLine = { role: "user" | "agent" | "tool"; text: string; files: string[] };

export interface ChatPageSettings {
  readyDelayMs: number;
  neverReady: boolean;
  turnMs: number;
}

const DEFAULTS: ChatPageSettings = { readyDelayMs: 0, neverReady: false, turnMs: 400 };

interface Turn {
  timer: ReturnType<typeof setTimeout>;
  end: (status: string) => void;
}

export class ChatPageArea {
  settings: ChatPageSettings = { ...DEFAULTS };
  private lines = seededLines();
  private turns = new Map<string, Turn>();
  private waiting = new Map<string, (() => void)[]>();

  constructor(private readonly store: () => Store) {}

  configure(body: Json): ChatPageSettings {
    const next = { ...this.settings };
    for (const key of ["readyDelayMs", "turnMs"] as const) {
      if (body[key] === undefined) continue;
      const value = body[key];
      if (typeof value !== "number" || !Number.isFinite(value) || value < 0) throw new BadRequest(`${key} must be a number of milliseconds`);
      next[key] = value;
    }
    if (body.neverReady !== undefined) {
      if (typeof body.neverReady !== "boolean") throw new BadRequest("neverReady must be true or false");
      next.neverReady = body.neverReady;
    }
    this.settings = next;
    return next;
  }

  reset(): void {
    for (const turn of this.turns.values()) clearTimeout(turn.timer);
    this.turns.clear();
    this.lines = seededLines();
    for (const wake of [...this.waiting.values()].flat()) wake();
    this.waiting.clear();
    this.settings = { ...DEFAULTS };
  }

  transcript(jobId: string): ChatLine[] {
    return this.lines.get(jobId) ?? [];
  }

  running(jobId: string): boolean {
    return this.turns.has(jobId);
  }

  /** The job as its snapshot reads: the transcript as messages, running while a turn runs. */
  snapshot(job: Job): Json {
    const lines = this.transcript(job.id);
    return {
      messages: lines.map((line, index) => ({
        id: `${job.id}_${index}`,
        role: line.role === "user" ? "user" : "assistant",
        parts: [{ type: "text", text: line.text }],
      })),
      stateHash: `${lines.length}:${this.running(job.id) ? 1 : 0}`,
      activeResponseId: null,
      resumeResponseId: null,
      agent_id: job.agent_id ?? null,
      reply_mode: null,
      eventSeq: 0,
      status: this.running(job.id) ? "running" : job.status,
    };
  }

  /** Resolves once the job has no turn running. */
  idle(jobId: string): Promise<void> {
    if (!this.turns.has(jobId)) return Promise.resolve();
    return new Promise((resolve) => this.waiting.set(jobId, [...(this.waiting.get(jobId) ?? []), resolve]));
  }

  createJob(userId: string, sceneId: string, message: ChatMessage, isPrivate: boolean): Job {
    this.store().checkVisible(userId, sceneId);
    const now = new Date().toISOString();
    const firstLine = message.text.split("\n").find((line) => line.trim())?.trim() ?? "";
    const job: Job = {
      id: newId("job_"),
      title: firstLine.slice(0, 80) || "Files",
      prompt: message.text,
      status: "running",
      run_status: "running",
      origin: "human",
      created_at: now,
      updated_at: now,
      user_id: userId,
      agent_name: "Tovrel",
      agent_id: message.agentId,
      blocked_on: null,
      schedule: null,
      layer_id: isPrivate ? `private-${userId}` : null,
    };
    this.store().sceneJobs(sceneId).unshift(job);
    this.lines.set(job.id, []);
    this.say(sceneId, job, message);
    return job;
  }

  stop(jobId: string): void {
    this.turns.get(jobId)?.end("cancelled");
  }

  sendNow(jobId: string): void {
    this.turns.get(jobId)?.end("completed");
  }

  say(sceneId: string, job: Job, message: ChatMessage): void {
    const lines = this.lines.get(job.id) ?? [];
    this.lines.set(job.id, lines);
    lines.push({ role: "user", text: message.text, files: message.files });
    // A new message answers the running turn at once, then starts its own.
    this.turns.get(job.id)?.end("completed");
    this.setStatus(sceneId, job, "running");
    const end = (status: string) => {
      if (this.turns.get(job.id) !== turn) return;
      clearTimeout(turn.timer);
      this.turns.delete(job.id);
      lines.push({ role: "agent", text: status === "cancelled" ? "Stopped." : `Done: ${message.text || `${message.files.length} file(s)`}`, files: [] });
      this.setStatus(sceneId, job, status);
      for (const wake of this.waiting.get(job.id) ?? []) wake();
      this.waiting.delete(job.id);
    };
    const turn: Turn = { timer: setTimeout(() => end("completed"), this.settings.turnMs), end };
    this.turns.set(job.id, turn);
  }

  private setStatus(sceneId: string, job: Job, status: string): void {
    job.status = status;
    job.run_status = status === "running" ? "running" : null;
    job.updated_at = new Date().toISOString();
    job.message_count = this.transcript(job.id).length;
    this.store().jobsChanged(sceneId);
  }
}

const seededLines = () => new Map(Object.entries(seedTranscripts()));

export type ChatMessage = { text: string; files: string[]; agentId: string | null };

const textList = (value: unknown, name: string): string[] => {
  if (value === undefined) return [];
  if (!Array.isArray(value) || !value.every((item) => typeof item === "string")) throw new BadRequest(`${name} must be a list of texts`);
  return value;
};

/** A message as the chat page posts it; blank text with no files is refused. */
export function readMessage(body: Json): ChatMessage {
  if (body.text !== undefined && typeof body.text !== "string") throw new BadRequest("text must be a text");
  const text = body.text ?? "";
  const files = textList(body.files, "files");
  textList(body.selected_asset_ids, "selected_asset_ids");
  if (body.anchors !== undefined && !(Array.isArray(body.anchors) && body.anchors.every(isObject))) throw new BadRequest("anchors must be a list of objects");
  if (!text.trim() && files.length === 0) throw new BadRequest("a message needs text or files");
  if (body.agent_id !== undefined && body.agent_id !== null && typeof body.agent_id !== "string") throw new BadRequest("agent_id must be a text");
  return { text, files, agentId: body.agent_id ?? null };
}

// Data for the page's script, safe inside a script element.
const scriptJson = (value: unknown) => JSON.stringify(value).replace(/</g, "\\u003c");

type PageSetup = { kind: "v2-job" | "v2-chat"; sceneId: string; jobId: string | null; token: string; origins: string[]; theme: string; lines: ChatLine[]; running: boolean; settings: ChatPageSettings };

// The page posts only to its parent's own origin, and only when that is a client origin; frames
// of other origins cannot embed it at all (frame-ancestors).
const CHAT_SCRIPT = `
const setup = JSON.parse(document.getElementById("setup").textContent);
let jobId = setup.jobId;
let ready = false;
let creating = false;
const parentOrigin = location.ancestorOrigins && location.ancestorOrigins.length ? location.ancestorOrigins[0] : null;
const tell = (message) => {
  const targets = parentOrigin ? [parentOrigin] : setup.origins;
  for (const origin of targets) if (setup.origins.includes(origin)) parent.postMessage(message, origin);
};
const log = document.getElementById("log");
const status = document.getElementById("status");
function line(role, text, files) {
  const item = document.createElement("li");
  item.className = "line " + role;
  item.textContent = text + (files && files.length ? " [" + files.length + " file(s)]" : "");
  log.append(item);
  scrollTo(0, document.body.scrollHeight);
}
async function api(method, path, body) {
  const answer = await fetch(path, {
    method,
    headers: { Authorization: "Bearer " + setup.token, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!answer.ok) throw new Error((await answer.json().catch(() => ({}))).error || "HTTP " + answer.status);
  return answer.json();
}
async function waitForReply() {
  tell({ type: "tovrel:streaming", streaming: true });
  status.textContent = "Working…";
  try {
    const { lines } = await api("GET", "/v2/jobs/" + encodeURIComponent(jobId) + "/messages?wait=1");
    log.replaceChildren();
    for (const entry of lines) line(entry.role, entry.text, entry.files);
    status.textContent = "";
  } catch (error) {
    status.textContent = "Could not load the reply: " + error.message;
  }
  tell({ type: "tovrel:streaming", streaming: false });
}
async function send(message) {
  const body = { text: typeof message.text === "string" ? message.text : "", files: Array.isArray(message.files) ? message.files : [] };
  for (const key of ["agent_id", "private", "selected_asset_ids", "anchors", "from_search", "now"]) if (key in message) body[key] = message[key];
  line("user", body.text, body.files);
  try {
    if (!jobId) {
      if (creating) return;
      creating = true;
      const { job } = await api("POST", "/v2/scenes/" + encodeURIComponent(setup.sceneId) + "/jobs", body);
      jobId = job.id;
      tell({ type: "tovrel:jobCreated", jobId });
    } else {
      await api("POST", "/v2/jobs/" + encodeURIComponent(jobId) + "/messages", body);
    }
  } catch (error) {
    status.textContent = "Not sent: " + error.message;
    return;
  }
  await waitForReply();
}
window.addEventListener("message", (event) => {
  if (event.source !== parent || !setup.origins.includes(event.origin) || !ready) return;
  const message = event.data;
  if (!message || typeof message.type !== "string") return;
  document.body.dataset.lastMessage = message.type;
  if (message.type === "tovrel:send") send(message);
  else if (message.type === "tovrel:stop" && jobId) api("POST", "/v2/jobs/" + encodeURIComponent(jobId) + "/stop", {});
  else if (message.type === "tovrel:sendNow" && jobId) api("POST", "/v2/jobs/" + encodeURIComponent(jobId) + "/send-now", {});
  else if (message.type === "tovrel:theme" && (message.theme === "light" || message.theme === "dark")) document.documentElement.dataset.theme = message.theme;
  else if (message.type === "tovrel:scrollToBottom") scrollTo(0, document.body.scrollHeight);
});
for (const entry of setup.lines) line(entry.role, entry.text, entry.files);
function sayReady() {
  ready = true;
  document.body.dataset.ready = "true";
  tell({ type: "tovrel:ready" });
  if (setup.running) waitForReply();
}
if (!setup.settings.neverReady) setTimeout(sayReady, setup.settings.readyDelayMs);
`;

function chatPage(setup: PageSetup): string {
  return `<!doctype html>
<html data-theme="${escapeHtml(setup.theme)}"><head><meta charset="utf-8"><title>Chat</title>
<style>:root{color-scheme:light}:root[data-theme=dark]{color-scheme:dark;background:#1c1c1e;color:#eee}body{margin:0;padding:12px;font:14px/1.5 system-ui}ol{list-style:none;padding:0;margin:0}.line{margin:6px 0;padding:6px 10px;border-radius:10px;max-width:80%;white-space:pre-wrap;overflow-wrap:anywhere}.user{margin-left:auto;background:#8882}.agent{background:#8881}.tool{font-size:12px;opacity:.7;padding:2px 10px}.tool::before{content:"⚙ "}</style>
</head><body>
<ol id="log" aria-label="Messages"></ol>
<p id="status" role="status"></p>
<script type="application/json" id="setup">${scriptJson(setup)}</script>
<script>${CHAT_SCRIPT}</script>
</body></html>`;
}

function pageHeaders(origins: string[]): Record<string, string> {
  return {
    "Content-Security-Policy": `frame-ancestors 'self' ${origins.join(" ")}`,
    "Referrer-Policy": "no-referrer",
    "Cache-Control": "no-store",
  };
}

export function mountChatPages(app: Hono<Env>, area: ChatPageArea, store: () => Store, sessions: Sessions, origins: string[]): void {
  const theme = (c: Context) => (c.req.query("theme") === "dark" ? "dark" : "light");
  // The service also serves the client itself, so a page it frames talks to its own origin too.
  const pageOrigins = (c: Context) => [...new Set([...origins, new URL(c.req.url).origin])];
  const refused = (c: Context, text: string, status: 401 | 404) => c.html(`<!doctype html><p>${escapeHtml(text)}</p>`, status, pageHeaders(origins));

  app.get("/v2-chat/:sceneId", (c) => {
    const token = c.req.query("apiKey") ?? "";
    const userId = sessions.userFor(token);
    if (!userId) return refused(c, "Sign in to chat here.", 401);
    const sceneId = c.req.param("sceneId");
    if (!store().canSee(userId, sceneId)) return refused(c, "This scene is not there.", 404);
    const page = chatPage({ kind: "v2-chat", sceneId, jobId: null, token, origins: pageOrigins(c), theme: theme(c), lines: [], running: false, settings: area.settings });
    return c.html(page, 200, pageHeaders(origins));
  });

  app.get("/v2-job/:id", (c) => {
    const token = c.req.query("apiKey") ?? "";
    const userId = sessions.userFor(token);
    if (!userId) return refused(c, "Sign in to see this job.", 401);
    const hit = store().findJob(userId, c.req.param("id"));
    if (!hit) return refused(c, "This job is not there.", 404);
    const { sceneId, job } = hit;
    const lines = area.transcript(job.id);
    const shown = lines.length || !job.prompt ? lines : [{ role: "user" as const, text: job.prompt, files: [] }];
    const page = chatPage({ kind: "v2-job", sceneId, jobId: job.id, token, origins: pageOrigins(c), theme: theme(c), lines: shown, running: area.running(job.id), settings: area.settings });
    return c.html(page, 200, pageHeaders(origins));
  });

  // The endpoints the pages call; `/v2/*` already requires the bearer.
  const user = (c: Context<Env>) => c.get("userId");
  const found = (c: Context<Env>) => {
    const hit = store().findJob(user(c), c.req.param("id") ?? "");
    if (!hit) throw new NotFound("job not found");
    return hit;
  };

  app.post("/v2/scenes/:id/jobs", async (c) => {
    const body = await jsonBody(c);
    const job = area.createJob(user(c), c.req.param("id"), readMessage(body), body.private === true);
    return c.json({ job });
  });
  app.get("/v2/jobs/:id", (c) => c.json(area.snapshot(found(c).job)));
  app.get("/v2/jobs/:id/messages", async (c) => {
    const { job } = found(c);
    if (c.req.query("wait") === "1") await area.idle(job.id);
    return c.json({ lines: area.transcript(job.id), running: area.running(job.id) });
  });
  app.post("/v2/jobs/:id/messages", async (c) => {
    const { sceneId, job } = found(c);
    area.say(sceneId, job, readMessage(await jsonBody(c)));
    return c.json({ ok: true });
  });
  app.post("/v2/jobs/:id/stop", (c) => {
    area.stop(found(c).job.id);
    return c.json({ ok: true });
  });
  app.post("/v2/jobs/:id/send-now", (c) => {
    area.sendNow(found(c).job.id);
    return c.json({ ok: true });
  });
}

// What the launch plan's two jobs have said so far, so opening one shows a conversation: the
// person's ask, the tool the agent used, and its answer.
export function seedTranscripts(): Record<string, ChatLine[]> {
  const said = (role: ChatLine["role"], text: string): ChatLine => ({ role, text, files: [] });
  return {
    job_email: [
      said("user", "Draft the launch email for Friday. Keep it short and link the new site."),
      said("tool", "Read note: Launch brief"),
      said(
        "agent",
        "Subject: Our new site is live\n\nHi there,\n\nOn Friday we open the new Acme Works site: clearer pricing, faster pages and a fresh look. Take a tour at acme-works.example.\n\nThe Acme Works team",
      ),
    ],
    job_feedback: [
      said("user", "Summarise this week's feedback on the beta."),
      said("tool", "Searched messages: \"beta feedback\" (14 found)"),
      said(
        "agent",
        "Three themes came up: people like the new pricing page, the sign-up form asks for too much, and two testers hit slow loading on mobile. The sign-up form came up most (6 of 14).",
      ),
    ],
  };
}
