// The scripted agent: jobs with their transcripts, turns with one event log each, and the scripts
// tests queue to decide what the next turn does. A turn runs on its own once started; connections
// only watch it, so a cut connection leaves the turn going and a re-attach replays what it missed.
import { createHash } from "node:crypto";
import { EventStreamWriter } from "./eventStream.ts";
import type { Json } from "./records.ts";
import { checkHistory, historyMessages } from "./chatHistory.ts";
import { namedScript } from "./agentScripts.ts";
import { BadRequest, Conflict, isObject, newId, NotFound } from "./store.ts";
import type { Message, Part, Step, TurnScript } from "./turnScripts.ts";

interface LogEntry {
  seq: number;
  name: string;
  data: string;
}

export interface Turn {
  id: string;
  job: TurnJob;
  log: LogEntry[];
  ended: boolean;
  assistantId: string;
  watchers: Set<EventStreamWriter>;
  // The connection that started the turn: the only one that gets raw bytes and cuts.
  origin: EventStreamWriter | null;
}

export interface ReceivedOutput {
  kind: "output" | "approval";
  call_id: string;
  output?: string;
  override_args?: unknown;
  always?: unknown;
  previous_response_id: string;
  local_harness: unknown;
  at: string;
}

export interface TurnJob {
  id: string;
  sceneId: string;
  messages: Message[];
  status: string;
  activeResponseId: string | null;
  resumeResponseId: string | null;
  agentId: string | null;
  replyMode: string | null;
  seq: number;
  turns: Turn[];
  outputs: ReceivedOutput[];
}

/** What a turn request answers: the turn's stream, or JSON when the script asks for it. */
export type TurnAnswer = { turn: Turn; createdJob: boolean; json?: Json; stream?: ReadableStream<Uint8Array> };

// Times in the order things happen here, never two alike: a plan that a later turn ends has ended
// after the message that started that turn, also within one millisecond, as the transcript's reader
// sees it.
let lastStamp = 0;
const nowIso = () => {
  lastStamp = Math.max(Date.now(), lastStamp + 1);
  return new Date(lastStamp).toISOString();
};
const WIRE_FIELDS = [
  ["parent_id", "parentId"],
  ["duration_ms", "durationMs"],
  ["deadline_at", "deadlineAt"],
  ["ended_at", "endedAt"],
] as const;
const ENDED = new Set(["completed", "failed", "rejected"]);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const text = (value: unknown): value is string => typeof value === "string";

/** "1h", "30m", "45s", "2d" from now, or an ISO 8601 time; null for anything else. */
export function parseWhen(value: unknown, now = Date.now()): string | null {
  if (!text(value)) return null;
  const relative = /^(\d+)([smhd])$/.exec(value.trim());
  if (relative) {
    const unit = { s: 1_000, m: 60_000, h: 3_600_000, d: 86_400_000 }[relative[2] as "s" | "m" | "h" | "d"];
    return new Date(now + Number(relative[1]) * unit).toISOString();
  }
  if (!/^\d{4}-\d{2}-\d{2}T/.test(value)) return null;
  const at = Date.parse(value);
  return Number.isNaN(at) ? null : new Date(at).toISOString();
}

function checkScript(value: unknown): TurnScript {
  if (!isObject(value) || !Array.isArray(value.steps)) throw new BadRequest("a turn script needs steps");
  for (const step of value.steps) {
    if (!isObject(step) || Object.keys(step).length !== 1) throw new BadRequest("each step has exactly one key");
    const [key, arg] = Object.entries(step)[0];
    const ok =
      (["text", "reasoning", "raw"].includes(key) && text(arg)) ||
      (["tool", "suspend"].includes(key) && isObject(arg) && text(arg.name)) ||
      (key === "fail" && isObject(arg) && text(arg.message)) ||
      (key === "pause" && typeof arg === "number" && arg >= 0) ||
      (["cut", "read"].includes(key) && arg === true) ||
      (key === "history" && checkHistory(arg));
    if (!ok) throw new BadRequest(`bad step: ${JSON.stringify(step)}`);
  }
  if (value.chunkBytes !== undefined && !(Number.isInteger(value.chunkBytes) && (value.chunkBytes as number) > 0))
    throw new BadRequest("chunkBytes must be a positive whole number");
  if (value.json !== undefined && !isObject(value.json)) throw new BadRequest("json must be an object");
  return value as unknown as TurnScript;
}

export interface UserInput {
  text: string;
  files: { url: string; mimeType?: string }[];
}

/** The text and files of a new message's `input`, or a refusal. */
export function readUserInput(input: unknown): UserInput {
  if (text(input)) return { text: input, files: [] };
  const item: unknown = Array.isArray(input) && input.length === 1 ? input[0] : undefined;
  if (!isObject(item) || item.role !== "user" || !Array.isArray(item.content)) throw new BadRequest("input must be a text or one user item");
  let said = "";
  const files: UserInput["files"] = [];
  for (const part of item.content) {
    if (!isObject(part)) throw new BadRequest("content items must be objects");
    if (part.type === "text" && text(part.text)) said += part.text;
    else if (part.type === "image_url" && isObject(part.image_url) && text(part.image_url.url)) files.push({ url: part.image_url.url, mimeType: "image/*" });
    else if (part.type === "input_file" && text(part.file_url)) files.push({ url: part.file_url });
    else throw new BadRequest(`unknown content item: ${JSON.stringify(part)}`);
  }
  return { text: said, files };
}

export class TurnEngine {
  private jobs = new Map<string, TurnJob>();
  private turns = new Map<string, Turn>();
  private scripts: TurnScript[] = [];
  private conflicts = 0;
  private hold: { at: string; says?: string } | null = null;
  // The service's own address as the test controls were reached, for files a generated history links.
  private base = "http://127.0.0.1";

  constructor(private readonly canSee: (userId: string, sceneId: string) => boolean) {}

  reset(): void {
    for (const turn of this.turns.values()) this.endTurn(turn);
    this.jobs.clear();
    this.turns.clear();
    this.scripts = [];
    this.conflicts = 0;
    this.hold = null;
  }

  // --- test controls ---

  /** Queues turn scripts, 409s for the next continuation, or a hold for the next queued message. */
  script(body: Json, base?: string): { queued: number } {
    if (base) this.base = base;
    if (body.script !== undefined) {
      const named = typeof body.script === "string" ? namedScript(body.script) : undefined;
      if (!named) throw new BadRequest(`no turn script named ${JSON.stringify(body.script)}`);
      this.scripts.push(...named.map(checkScript));
    }
    if (body.turns !== undefined) {
      if (!Array.isArray(body.turns)) throw new BadRequest("turns must be a list");
      this.scripts.push(...body.turns.map(checkScript));
    }
    if (body.conflicts !== undefined) {
      if (!Number.isInteger(body.conflicts) || (body.conflicts as number) < 0) throw new BadRequest("conflicts must be a whole number");
      this.conflicts = body.conflicts as number;
    }
    if (body.hold !== undefined) {
      const at = isObject(body.hold) ? parseWhen(body.hold.at) : null;
      if (!at || !isObject(body.hold)) throw new BadRequest("hold needs at: an ISO time or a span such as 1h");
      this.hold = text(body.hold.says) ? { at, says: body.hold.says } : { at };
    }
    return { queued: this.scripts.length };
  }

  inspect(id: string): Json {
    const job = this.jobs.get(id);
    if (!job) throw new NotFound("job not found");
    return {
      ...this.snapshotOf(job),
      sceneId: job.sceneId,
      turns: job.turns.map((turn) => ({ id: turn.id, ended: turn.ended, events: turn.log })),
      outputs: job.outputs,
    };
  }

  // --- reading ---

  job(userId: string, id: string): TurnJob {
    const job = this.jobs.get(id);
    if (!job || !this.canSee(userId, job.sceneId)) throw new NotFound("job not found");
    return job;
  }

  /** A job's messages as plain text (its text parts joined); none for a job the user cannot see. */
  messageTexts(userId: string, id: string): { id: string; role: string; text: string; createdAt: string }[] {
    const job = this.jobs.get(id);
    if (!job || !this.canSee(userId, job.sceneId)) return [];
    return job.messages
      .filter((message) => !message.queued)
      .map((message) => ({
        id: message.id,
        role: message.role,
        text: message.parts.flatMap((part) => (part.type === "text" ? [part.text] : [])).join("\n"),
        createdAt: message.createdAt,
      }))
      .filter((message) => message.text !== "");
  }

  turn(userId: string, id: string): Turn {
    const turn = this.turns.get(id);
    if (!turn || !this.canSee(userId, turn.job.sceneId)) throw new NotFound("response not found");
    return turn;
  }

  hasJob(id: string): boolean {
    return this.jobs.has(id);
  }

  snapshot(userId: string, id: string): Json {
    return this.snapshotOf(this.job(userId, id));
  }

  private snapshotOf(job: TurnJob): Json {
    return {
      messages: structuredClone(job.messages),
      stateHash: createHash("sha256").update(JSON.stringify([job.messages, job.status])).digest("hex").slice(0, 16),
      activeResponseId: job.activeResponseId,
      resumeResponseId: job.resumeResponseId,
      agent_id: job.agentId,
      reply_mode: job.replyMode,
      eventSeq: job.seq,
      status: job.status,
    };
  }

  /** Replays the turn's events after `afterSeq`, then follows it live until it ends. */
  reattach(userId: string, id: string, afterSeq: number | null): ReadableStream<Uint8Array> {
    const turn = this.turn(userId, id);
    const writer = new EventStreamWriter();
    for (const entry of turn.log) if (afterSeq === null || entry.seq > afterSeq) void writer.frame(entry.name, entry.data);
    if (turn.ended) void writer.close();
    else this.watch(turn, writer);
    return writer.body;
  }

  // --- turn requests ---

  /** A new message: a job's next turn, or a new job in a scene. */
  startMessage(userId: string, body: Json): TurnAnswer {
    const said = readUserInput(body.input);
    // The next script is taken only once the request is accepted, so a refused one does not use it up.
    let script: TurnScript | undefined = this.scripts[0];
    let job: TurnJob;
    let createdJob = false;
    if (text(body.job_id) && body.job_id) {
      job = this.job(userId, body.job_id);
      if (job.activeResponseId) throw new Conflict("This job is already running a turn; wait for it or queue the message.");
    } else if (text(body.scene_id) && body.scene_id) {
      if (!this.canSee(userId, body.scene_id)) throw new NotFound("scene not found");
      job = this.newJob(script?.jobId ?? newId("job_"), body.scene_id);
      createdJob = true;
    } else {
      throw new BadRequest("job_id or scene_id is required");
    }
    script = this.scripts.shift();
    const parts: Part[] = said.text ? [{ type: "text", text: said.text }] : [];
    for (const file of said.files) parts.push({ type: "file", ...file });
    job.messages.push({ id: newId("msg_"), role: "user", parts, createdAt: nowIso() });
    const steps = script?.steps ?? echoSteps(said.text);
    return { ...this.begin(job, steps, script, body), createdJob };
  }

  /** A tool output for a call the job's last turn suspended: a client result or a decline. */
  continueWithOutput(userId: string, body: Json): TurnAnswer {
    if (!text(body.previous_response_id)) throw new BadRequest("previous_response_id is required with a tool output");
    const item: unknown = Array.isArray(body.input) ? body.input[0] : undefined;
    if (!isObject(item) || !text(item.call_id) || !text(item.output)) throw new BadRequest("a tool output needs call_id and a text output");
    const job = this.turn(userId, body.previous_response_id).job;
    const call = this.suspendedCall(job, item.call_id);
    if (this.conflicts > 0) {
      this.conflicts -= 1;
      throw new Conflict("The turn is still settling; try again.");
    }
    if (job.activeResponseId) throw new Conflict("This job is already running a turn.");
    // An answer is read before anything is recorded, so a refused one leaves the call waiting.
    const answered = item.output !== DECLINED && call.target !== "client" && isAnswerable(call) ? answerSteps(call, item.output) : undefined;
    job.outputs.push({ kind: "output", call_id: item.call_id, output: item.output, previous_response_id: body.previous_response_id, local_harness: body.local_harness ?? null, at: nowIso() });
    const script = this.scripts.shift();
    let first: Step[];
    if (answered) {
      first = answered;
    } else if (call.target === "client") {
      let output: unknown = item.output;
      try {
        output = JSON.parse(item.output);
      } catch {
        // a plain text result stays text
      }
      first = [{ tool: { id: call.id, name: call.name, output, replay: true } }];
    } else {
      // Declining a plan declines the steps it holds for approval as well.
      for (const held of [call, ...this.heldSteps(job, call)]) Object.assign(held, { status: "rejected", error: item.output, endedAt: nowIso() });
      first = [];
    }
    const reply = call.status === "rejected" ? "Understood, I left it." : answered ? "Thanks." : `Got the result of ${call.name}.`;
    const steps = [...first, ...(script?.steps ?? [{ text: reply }])];
    return { ...this.begin(job, steps, script, body), createdJob: false };
  }

  approve(userId: string, responseId: string, body: Json): TurnAnswer {
    if (!text(body.tool_call_id)) throw new BadRequest("tool_call_id is required");
    const job = this.turn(userId, responseId).job;
    const call = this.suspendedCall(job, body.tool_call_id);
    if (call.target === "client") throw new BadRequest("a call for a computer is answered with its output, not approved");
    if (!isObject(call.awaits) || call.awaits.form !== "approve") throw new BadRequest(`call ${call.id} does not wait for an approval`);
    if (body.override_args !== undefined && !isObject(body.override_args)) throw new BadRequest("override_args must be the whole input as an object");
    if (body.always !== undefined) checkAlwaysRule(body.always);
    if (job.activeResponseId) throw new Conflict("This job is already running a turn.");
    const at = nowIso();
    job.outputs.push({ kind: "approval", call_id: call.id, override_args: body.override_args, always: body.always, previous_response_id: responseId, local_harness: body.local_harness ?? null, at });
    const edited = isObject(body.override_args);
    const input = edited ? body.override_args : call.input;
    Object.assign(call, { approval: { at }, ...(edited ? { edited: true } : {}) });
    const script = this.scripts.shift();
    const decorations = { approval: { at }, ...(edited ? { edited: true } : {}) };
    const steps = call.name === "run_program" ? this.approvedPlanSteps(job, call, decorations, script) : approvedCallSteps(call, input as Json, decorations, script);
    return { ...this.begin(job, steps, script, body), createdJob: false };
  }

  /** The steps of a plan that wait for a person's approval. */
  private heldSteps(job: TurnJob, plan: Json): Json[] {
    if (plan.name !== "run_program") return [];
    const held: Json[] = [];
    for (const message of job.messages)
      for (const part of message.parts)
        if (part.type === "tool" && part.tool.parentId === plan.id && part.tool.status === "suspended" && isObject(part.tool.awaits) && part.tool.awaits.form === "approve")
          held.push(part.tool);
    return held;
  }

  /**
   * Approving a plan approves the steps it holds: they run, then the plan goes on as its script
   * says, or, with no script, ends with its steps' results as its output.
   */
  private approvedPlanSteps(job: TurnJob, plan: Json & { id: string; name: string }, decorations: Json, script: TurnScript | undefined): Step[] {
    const held = this.heldSteps(job, plan) as (Json & { id: string; name: string })[];
    for (const step of held) step.approval = { at: (decorations.approval as Json).at };
    const approved: Step[] = held.map((step) => ({ tool: { id: step.id, name: step.name, approval: step.approval, output: { approved: true } } }));
    const own = script ? ownEnding(plan, script.steps) : undefined;
    if (own) return [...approved, { tool: { id: plan.id, name: plan.name, ...decorations, ...own.result, replay: true } }, ...own.rest];
    if (script) return [...approved, { tool: { id: plan.id, name: plan.name, ...decorations, status: "running" } }, ...script.steps];
    const unbound = [...this.stepsOf(job, plan.id).map((step) => step.output ?? null), ...held.map(() => ({ approved: true }))];
    return [...approved, { tool: { id: plan.id, name: plan.name, ...decorations, output: { bindings: {}, unbound }, replay: true } }, { text: "Done." }];
  }

  private stepsOf(job: TurnJob, planId: string): Json[] {
    return job.messages.flatMap((message) => message.parts.flatMap((part) => (part.type === "tool" && part.tool.parentId === planId && part.tool.status === "completed" ? [part.tool] : [])));
  }

  cancel(userId: string, responseId: string): void {
    const turn = this.turn(userId, responseId);
    if (turn.ended) throw new Conflict("The turn has already finished.");
    this.emit(turn, "tovrel.done", { finish_reason: "cancelled" });
    this.endTurn(turn);
  }

  private suspendedCall(job: TurnJob, callId: string) {
    for (const message of job.messages)
      for (const part of message.parts) if (part.type === "tool" && part.tool.id === callId && part.tool.status === "suspended") return part.tool;
    throw new BadRequest(`no call ${callId} is waiting for an answer in this job`);
  }

  private newJob(id: string, sceneId: string): TurnJob {
    if (this.jobs.has(id)) throw new BadRequest(`job ${id} exists already`);
    const job: TurnJob = { id, sceneId, messages: [], status: "idle", activeResponseId: null, resumeResponseId: null, agentId: "agt_tovrel", replyMode: null, seq: 0, turns: [], outputs: [] };
    this.jobs.set(id, job);
    return job;
  }

  private begin(job: TurnJob, steps: Step[], script: TurnScript | undefined, body: Json): Omit<TurnAnswer, "createdJob"> {
    const id = script?.responseId ?? newId("resp_");
    if (this.turns.has(id)) throw new BadRequest(`response ${id} exists already`);
    const assistant: Message = { id: newId("msg_"), role: "assistant", parts: [], createdAt: nowIso() };
    job.messages.push(assistant);
    const turn: Turn = { id, job, log: [], ended: false, assistantId: assistant.id, watchers: new Set(), origin: null };
    this.turns.set(id, turn);
    job.turns.push(turn);
    Object.assign(job, { status: "running", activeResponseId: id, resumeResponseId: null });
    let stream: ReadableStream<Uint8Array> | undefined;
    if (!script?.json) {
      const writer = new EventStreamWriter({ chunkBytes: script?.chunkBytes });
      turn.origin = writer;
      this.watch(turn, writer);
      stream = writer.body;
    }
    this.emit(turn, "response.created", { response: { id } });
    const harness = isObject(body.local_harness) && text(body.local_harness.targetId) ? body.local_harness.targetId : null;
    void this.run(turn, steps, harness);
    return { turn, json: script?.json ? { id, status: "in_progress", ...script.json } : undefined, stream };
  }

  private watch(turn: Turn, writer: EventStreamWriter): void {
    turn.watchers.add(writer);
    writer.onClose(() => {
      turn.watchers.delete(writer);
      if (turn.origin === writer) turn.origin = null;
    });
  }

  private emit(turn: Turn, name: string, data: unknown): void {
    if (turn.ended) return;
    const entry = { seq: ++turn.job.seq, name, data: JSON.stringify(data) };
    turn.log.push(entry);
    for (const writer of turn.watchers) void writer.frame(entry.name, entry.data);
  }

  private endTurn(turn: Turn): void {
    if (turn.ended) return;
    turn.ended = true;
    const job = turn.job;
    if (job.activeResponseId === turn.id) {
      job.activeResponseId = null;
      job.status = job.resumeResponseId ? "waiting" : "idle";
    }
    for (const writer of turn.watchers) void writer.close();
  }

  private assistant(turn: Turn): Message {
    let message = turn.job.messages.find((m) => m.id === turn.assistantId);
    if (!message) {
      message = { id: turn.assistantId, role: "assistant", parts: [], createdAt: nowIso() };
      turn.job.messages.push(message);
    }
    return message;
  }

  private appendText(turn: Turn, type: "text" | "reasoning", delta: string): void {
    const parts = this.assistant(turn).parts;
    const last = parts[parts.length - 1];
    if (last?.type === type) last.text += delta;
    else parts.push({ type, text: delta });
  }

  private putTool(turn: Turn, given: Json & { id: string; name: string; status: string }): void {
    // Stream frames name these fields as the wire does; the job's transcript holds them as its records do.
    const tool = { ...given };
    for (const [wire, record] of WIRE_FIELDS) {
      if (!(wire in tool)) continue;
      tool[record] = tool[wire];
      delete tool[wire];
    }
    // The record keeps when a call ended, as the snapshot reports it; a script may give the time itself.
    if (ENDED.has(tool.status) && !text(tool.endedAt)) tool.endedAt = nowIso();
    const known = this.findTool(turn, tool.id);
    if (known) Object.assign(known, tool);
    // A plan's step stays with its plan, also when a later turn runs it.
    else (this.messageHolding(turn, tool.parentId) ?? this.assistant(turn)).parts.push({ type: "tool", tool });
  }

  private messageHolding(turn: Turn, callId: unknown): Message | undefined {
    if (!text(callId)) return undefined;
    return turn.job.messages.find((message) => message.parts.some((part) => part.type === "tool" && part.tool.id === callId));
  }

  private findTool(turn: Turn, id: string): Json | undefined {
    for (const message of turn.job.messages) for (const part of message.parts) if (part.type === "tool" && part.tool.id === id) return part.tool;
    return undefined;
  }

  private async run(turn: Turn, steps: Step[], harnessTarget: string | null): Promise<void> {
    const job = turn.job;
    for (const step of steps) {
      if (turn.ended) return;
      if ("pause" in step) await sleep(step.pause);
      else if ("text" in step) {
        this.appendText(turn, "text", step.text);
        this.emit(turn, "response.output_text.delta", { delta: step.text, accumulated_length: step.text.length });
      } else if ("reasoning" in step) {
        this.appendText(turn, "reasoning", step.reasoning);
        this.emit(turn, "tovrel.reasoning", { delta: step.reasoning });
      } else if ("raw" in step) {
        await turn.origin?.raw(step.raw);
      } else if ("cut" in step) {
        await turn.origin?.close();
      } else if ("read" in step) {
        this.readQueue(turn);
      } else if ("history" in step) {
        const at = job.messages.findIndex((m) => m.id === turn.assistantId);
        const before = at > 0 && job.messages[at - 1].role === "user" ? at - 1 : Math.max(at, 0);
        job.messages.splice(before, 0, ...historyMessages(step.history, this.base));
      } else if ("fail" in step) {
        this.emit(turn, "response.failed", { error: { message: step.fail.message, ...(step.fail.type ? { type: step.fail.type } : {}) } });
        this.endTurn(turn);
        return;
      } else if ("tool" in step) {
        this.runTool(turn, step.tool);
      } else if ("suspend" in step) {
        const { name, input, target, form, target_asset_id, id, ...decorations } = step.suspend;
        const targetId = target_asset_id === "$harness" ? harnessTarget : target_asset_id;
        const waitsOn = text(target) && target ? target : "approval";
        const call = {
          id: text(id) ? id : newId("call_"),
          name,
          input: isObject(input) ? input : {},
          status: "suspended",
          target: waitsOn,
          awaits: { form: text(form) ? form : (DEFAULT_FORMS[waitsOn] ?? "approve") },
          ...(text(targetId) ? { targetAssetId: targetId } : {}),
          ...decorations,
        };
        this.putTool(turn, call);
        const { targetAssetId, ...frame } = call;
        this.emit(turn, "tovrel.tool_suspended", { ...frame, ...(targetAssetId ? { target_asset_id: targetAssetId } : {}) });
        job.resumeResponseId = turn.id;
      }
    }
    if (turn.ended) return;
    this.emit(turn, "tovrel.done", { finish_reason: job.resumeResponseId === turn.id ? "suspended" : "stop" });
    this.endTurn(turn);
  }

  private runTool(turn: Turn, spec: Json & { name: string }): void {
    const { name, input, output, error, status, id, replay, ...decorations } = spec;
    const callId = text(id) ? id : newId("call_");
    // A later step for a call already shown goes on with the input it has.
    const known = this.findTool(turn, callId)?.input;
    const callInput = isObject(input) ? input : isObject(known) ? known : {};
    if (!replay) {
      this.putTool(turn, { id: callId, name, input: callInput, status: "running", ...decorations });
      this.emit(turn, "tovrel.tool_started", { id: callId, name, input: callInput, ...decorations });
    }
    if (status === "running") return;
    if (text(error) || status === "failed") {
      this.putTool(turn, { id: callId, name, status: "failed", error: text(error) ? error : "failed" });
      this.emit(turn, "tovrel.tool_failed", { id: callId, name, error: text(error) ? error : "failed", ...decorations });
    } else {
      this.putTool(turn, { id: callId, name, status: "completed", output: output ?? null });
      this.emit(turn, "tovrel.tool_completed", { id: callId, name, output: output ?? null, ...decorations });
    }
  }

  // The agent reads the queue: messages waiting for this turn join the transcript and the rest of
  // the turn answers in a new assistant message.
  private readQueue(turn: Turn): void {
    const messages = turn.job.messages;
    const read = messages.filter((m) => m.role === "user" && m.queued === "next");
    if (read.length === 0) return;
    turn.job.messages = messages.filter((m) => !read.includes(m));
    for (const message of read) {
      delete message.queued;
      delete message.later;
      turn.job.messages.push(message);
    }
    turn.assistantId = newId("msg_");
    this.emit(turn, "tovrel.read", { ids: read.map((m) => m.id) });
  }

  // --- messages, plans and waits ---

  /** Queues a message for the running turn, or posts it into the job (or a new job) without a turn. */
  postMessage(userId: string, body: Json): Json {
    if (!text(body.content)) throw new BadRequest("content is required");
    if (!text(body.client_message_id) || !body.client_message_id) throw new BadRequest("client_message_id is required");
    let job: TurnJob;
    if (text(body.job_id) && body.job_id) job = this.job(userId, body.job_id);
    else if (text(body.scene_id) && body.scene_id) {
      if (!this.canSee(userId, body.scene_id)) throw new NotFound("scene not found");
      job = this.newJob(newId("job_"), body.scene_id);
      job.replyMode = "mentions";
    } else throw new BadRequest("job_id or scene_id is required");
    const parts: Part[] = body.content ? [{ type: "text", text: body.content }] : [];
    for (const file of Array.isArray(body.files) ? body.files : []) if (isObject(file) && text(file.url)) parts.push({ type: "file", url: file.url });
    const message: Message = { id: newId("msg_"), role: "user", parts, createdAt: nowIso() };
    const answer: Json = { call_id: message.id, job_id: job.id };
    if (job.activeResponseId) {
      message.queued = "next";
      if (this.hold) {
        message.queued = "later";
        message.later = this.hold;
        answer.later = this.hold;
        this.hold = null;
      }
    }
    job.messages.push(message);
    return answer;
  }

  private queuedMessage(userId: string, id: string): { job: TurnJob; message: Message } {
    for (const job of this.jobs.values()) {
      const message = job.messages.find((m) => m.id === id && m.queued);
      if (message && this.canSee(userId, job.sceneId)) return { job, message };
    }
    throw new NotFound("queued message not found");
  }

  sendNow(userId: string, id: string): void {
    const { job, message } = this.queuedMessage(userId, id);
    delete message.later;
    if (job.activeResponseId) {
      message.queued = "next";
      return;
    }
    delete message.queued;
    job.messages = [...job.messages.filter((m) => m !== message), message];
    const script = this.scripts.shift();
    this.begin(job, script?.steps ?? echoSteps(message.parts.map((p) => (p.type === "text" ? p.text : "")).join("")), script ? { ...script, json: {} } : { steps: [], json: {} }, {});
  }

  withdraw(userId: string, id: string): void {
    const { job, message } = this.queuedMessage(userId, id);
    job.messages = job.messages.filter((m) => m !== message);
  }

  reschedule(userId: string, id: string, at: unknown): Json {
    const when = parseWhen(at);
    if (!when) throw new BadRequest("at must be an ISO time or a span such as 1h");
    const { message } = this.queuedMessage(userId, id);
    message.queued = "later";
    message.later = { ...message.later, at: when };
    return { later: { at: when } };
  }

  private call(userId: string, id: string, name?: string) {
    for (const job of this.jobs.values()) {
      if (!this.canSee(userId, job.sceneId)) continue;
      for (const message of job.messages)
        for (const part of message.parts) if (part.type === "tool" && part.tool.id === id && (!name || part.tool.name === name)) return part.tool;
    }
    throw new NotFound(name === "run_program" ? "plan not found" : "wait not found");
  }

  cancelPlan(userId: string, id: string): void {
    const plan = this.call(userId, id, "run_program");
    if (plan.status === "running" || plan.status === "suspended") Object.assign(plan, { status: "failed", error: "Cancelled.", endedAt: nowIso() });
  }

  /** Completes a call that waits on someone outside the turn (a filled request); false when none waits. */
  completeWaiting(pick: (tool: Json) => boolean, output: Json): boolean {
    for (const job of this.jobs.values())
      for (const message of job.messages)
        for (const part of message.parts)
          if (part.type === "tool" && part.tool.status === "suspended" && pick(part.tool)) {
            Object.assign(part.tool, { status: "completed", output, endedAt: nowIso() });
            return true;
          }
    return false;
  }

  /** No reply came in time: the handoff completes with what was sent and `timed_out`. */
  timeOutHandoff(callId: unknown): void {
    if (!text(callId)) throw new BadRequest("callId is required");
    const waiting = (tool: Json) => tool.id === callId && isObject(tool.awaits) && (tool.awaits.form === "reply" || tool.awaits.form === "handoff");
    let sent: unknown = null;
    for (const job of this.jobs.values())
      for (const message of job.messages)
        for (const part of message.parts) if (part.type === "tool" && waiting(part.tool) && isObject(part.tool.input)) sent = part.tool.input.sent ?? null;
    if (!this.completeWaiting(waiting, { sent, reply: null, timed_out: true })) throw new NotFound(`no handoff ${callId} is waiting`);
  }

  endWait(userId: string, id: string): void {
    const wait = this.call(userId, id);
    const at = nowIso();
    Object.assign(wait, { status: "completed", output: { ended: "now" }, deadlineAt: at, endedAt: at });
  }

  moveWait(userId: string, id: string, at: unknown): void {
    const when = parseWhen(at);
    if (!when) throw new BadRequest("at must be an ISO time or a span such as 1h");
    this.call(userId, id).deadlineAt = when;
  }
}

const DECLINED = "user_declined";
// What a suspended call waits for when its script does not say: a computer's result, an outside
// event, a person's answer, or else an approval.
const DEFAULT_FORMS: Record<string, string> = { client: "result", event: "event", person: "result" };

function checkAlwaysRule(rule: unknown): void {
  const ok =
    isObject(rule) &&
    (rule.scope === "job" || rule.scope === "scene") &&
    (rule.field === undefined ? rule.prefix === undefined : text(rule.field) && text(rule.prefix) && rule.prefix !== "");
  if (!ok) throw new BadRequest("always must be {scope: job|scene} with an optional field and prefix");
}

/** A script's first step that ends the approved call itself (a step of its name without an id), and the rest. */
function ownEnding(call: Json & { name: string }, scripted: Step[]): { result: Json; rest: Step[] } | undefined {
  const [own, ...rest] = scripted;
  if (!own || !("tool" in own) || own.tool.name !== call.name || text(own.tool.id)) return undefined;
  const { name: _name, ...result } = own.tool;
  return { result, rest };
}

function approvedCallSteps(call: Json & { id: string; name: string }, input: Json, decorations: Json, script: TurnScript | undefined): Step[] {
  const scripted = script?.steps ?? [{ text: "Done." }];
  const own = ownEnding(call, scripted);
  const result = own?.result ?? { output: { approved: true } };
  return [{ tool: { id: call.id, name: call.name, input, ...decorations, ...result } }, ...(own ? own.rest : scripted)];
}

/** Calls a person answers rather than approves: handoffs, their replies and questions. */
function isAnswerable(call: Json): boolean {
  const form = isObject(call.awaits) ? call.awaits.form : undefined;
  return form === "handoff" || form === "reply" || (isObject(call.card) && call.card.as === "question");
}

/**
 * An answer moves a handoff on: sent but not told "no reply", on a card that waits for the reply,
 * the call waits again, now for the reply; anything else completes it with what was said.
 */
function answerSteps(call: Json & { id: string; name: string }, output: string): Step[] {
  let answer: unknown;
  try {
    answer = JSON.parse(output);
  } catch {
    throw new BadRequest("an answer is JSON text");
  }
  if (!isObject(answer)) throw new BadRequest("an answer is a JSON object");
  const form = isObject(call.awaits) ? call.awaits.form : undefined;
  if (form !== "handoff" && form !== "reply") return [{ tool: { id: call.id, name: call.name, output: answer, replay: true } }];
  const input = isObject(call.input) ? call.input : {};
  const sent = text(answer.sent) ? answer.sent : input.sent;
  const waits = isObject(call.card) && call.card.waitsForReply === true;
  if (form === "handoff" && waits && answer.reply !== null) {
    const { id, name, status: _status, awaits: _awaits, input: _input, target: _target, ...decorations } = call;
    return [{ suspend: { ...decorations, id, name, input: { ...input, sent }, form: "reply" } }];
  }
  const files = Array.isArray(answer.files) ? answer.files : undefined;
  const result = { sent, reply: answer.reply ?? null, ...(files ? { files } : {}) };
  return [{ tool: { id: call.id, name: call.name, output: result, replay: true } }];
}

function echoSteps(said: string): Step[] {
  const reply = said ? `You said: ${said}` : "You sent a file.";
  const half = Math.ceil(reply.length / 2);
  return [{ text: reply.slice(0, half) }, { text: reply.slice(half) }];
}
