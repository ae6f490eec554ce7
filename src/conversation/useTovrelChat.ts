// One conversation with the service: its transcript, the turns this page starts and reads, the
// following of a job whose turn runs elsewhere, the calls the service hands to this computer, and
// the job's queue, posts, plans and waits.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { isPlainRecord } from "../lib/records";
import {
  abortError,
  buildUserContent,
  HttpError,
  isAbortError,
  isTurnLive,
  newLocalId,
  normalizeAttachments,
  StreamClosedBeforeTerminalError,
  timezoneHeader,
  toHttpError,
  toolCallsOf,
  type Anchor,
  type ChatMessage,
  type HostToolResult,
  type JobSnapshot,
  type LocalHarness,
  type QueuedMessage,
  type ToolCall,
  type TurnEvent,
} from "../conversationModel/records";
import {
  applyAnswer,
  applyRead,
  applyToolEvent,
  appendDelta,
  findCall,
  keepUnchanged,
  queuedRows,
  replacedIds,
  shownTranscript,
  updateCall,
  userMessage,
  type Answer,
} from "../conversationModel/transcript";
import { readTurnStream, withStallWatchdog } from "../conversationModel/turnStream";
import { serviceFetch } from "../lib/server";
import type { ApproveOptions } from "../conversationModel/contexts";

export type ProgramMode = "classic" | "auto" | "program";

export type ChatOptions = {
  scene?: string;
  jobId?: string;
  baseUrl: string;
  authToken: string;
  programMode?: ProgramMode;
  model?: string;
  onJobIdCreated?: (jobId: string) => void;
  onClientTool?: (call: ToolCall) => Promise<HostToolResult>;
  localHarness?: LocalHarness | null;
  clientToolTargetId?: string | null;
  clientToolNames?: readonly string[] | null;
  initialMessages?: ChatMessage[];
  initialSnapshot?: JobSnapshot;
};

export type SendOptions = {
  files?: unknown[];
  model?: string;
  selectedAssetIds?: string[];
  assets?: string[];
  assetsSelectionExplicit?: boolean;
  anchors?: Anchor[];
  private?: boolean;
  mentions?: string[];
  fromSearch?: boolean;
};

export type EnqueueOptions = { files?: unknown[]; mentions?: string[]; now?: boolean };
export type PostOptions = { files?: unknown[]; mentions?: string[] };

type Resume = { kind: "resume"; callId: string; approved?: boolean; result?: unknown; error?: string; overrideArgs?: Record<string, unknown>; always?: unknown };
type Send = { kind: "send"; content: ReturnType<typeof buildUserContent>; options: SendOptions };

const RETRY_409_MS = [300, 600, 900, 1_200];
const FIRST_DELAY_MS = 1_000;
const MAX_DELAY_MS = 15_000;
const QUICK_REATTACH_MS = 1_000;
const JOB_ID_POLL_MS = 100;
const JOB_ID_WAIT_MS = 60_000;
const TAG = "[useTovrelChat]";

const enc = encodeURIComponent;

function sleep(ms: number, signal?: AbortSignal, wakeOnVisible = false): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) return reject(abortError());
    const done = () => {
      clearTimeout(timer);
      signal?.removeEventListener("abort", onAbort);
      document.removeEventListener("visibilitychange", onVisible);
    };
    const timer = setTimeout(() => {
      done();
      resolve();
    }, ms);
    const onAbort = () => {
      done();
      reject(abortError());
    };
    const onVisible = () => {
      if (document.visibilityState !== "visible") return;
      done();
      resolve();
    };
    signal?.addEventListener("abort", onAbort);
    if (wakeOnVisible) document.addEventListener("visibilitychange", onVisible);
  });
}

const messageOf = (error: unknown): string => (error instanceof Error ? error.message : String(error));

export function useTovrelChat(options: ChatOptions) {
  const optionsRef = useRef(options);
  optionsRef.current = options;
  const snapshot = options.jobId ? options.initialSnapshot : undefined;

  const [transcript, setTranscriptState] = useState<ChatMessage[]>(() => snapshot?.messages ?? options.initialMessages ?? []);
  const transcriptRef = useRef(transcript);
  const [isStreaming, setIsStreamingState] = useState(() => (snapshot ? isTurnLive(snapshot) : false));
  const isStreamingRef = useRef(isStreaming);
  const [isLoading, setIsLoading] = useState(() => Boolean(options.jobId && !snapshot && !options.initialMessages?.length));
  const [reconnecting, setReconnecting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [errorType, setErrorType] = useState<string | null>(null);
  const [jobAgentId, setJobAgentId] = useState<string | null>(snapshot?.agent_id ?? null);
  const [replyMode, setReplyMode] = useState<string | null>(snapshot?.reply_mode ?? null);

  const jobIdRef = useRef<string | null>(options.jobId ?? null);
  const responseIdRef = useRef<string | null>(snapshot ? (snapshot.activeResponseId ?? snapshot.resumeResponseId ?? null) : null);
  const stateHashRef = useRef<string | null>(snapshot?.stateHash || null);
  const eventSeqRef = useRef<number | null>(typeof snapshot?.eventSeq === "number" ? snapshot.eventSeq : null);
  const opRef = useRef<{ controller: AbortController; gen: number } | null>(null);
  const genRef = useRef(0);
  // Response ids of turns this page's own requests started or continued.
  const ownResponseIds = useRef(new Set<string>());
  const handled = useRef(new Set<string>());
  const waiting = useRef(new Map<string, ToolCall>());
  // The handled set as shown; the ref is the one decisions read, as it changes within one render.
  const [handledShown, setHandledShown] = useState<ReadonlySet<string>>(new Set());

  const [localQueue, setLocalQueueState] = useState<QueuedMessage[]>([]);
  const localQueueRef = useRef(localQueue);
  const [withdrawn, setWithdrawn] = useState<ReadonlySet<string>>(new Set());
  const [sendingNow, setSendingNow] = useState<ReadonlySet<string>>(new Set());
  const [newTimes, setNewTimes] = useState<ReadonlyMap<string, string>>(new Map());
  const [cancelledPlans, setCancelledPlans] = useState<ReadonlySet<string>>(new Set());
  // Row identity of a message whose id changed: the service's id → the id it was first shown under.
  const [rowKeys, setRowKeys] = useState<ReadonlyMap<string, string>>(new Map());

  const setTranscript = useCallback((change: (messages: ChatMessage[]) => ChatMessage[]) => {
    const next = change(transcriptRef.current);
    if (next === transcriptRef.current) return;
    transcriptRef.current = next;
    setTranscriptState(next);
  }, []);
  const setIsStreaming = useCallback((value: boolean) => {
    isStreamingRef.current = value;
    setIsStreamingState(value);
  }, []);
  const setLocalQueue = useCallback((change: (rows: QueuedMessage[]) => QueuedMessage[]) => {
    localQueueRef.current = change(localQueueRef.current);
    setLocalQueueState(localQueueRef.current);
  }, []);
  const showError = useCallback((failure: unknown) => {
    setError(messageOf(failure));
    setErrorType(failure instanceof HttpError ? (failure.errorType ?? null) : null);
  }, []);

  // --- requests ---

  const request = useCallback((path: string, init: { method?: string; body?: unknown; json?: boolean; signal?: AbortSignal } = {}) => {
    const { baseUrl, authToken } = optionsRef.current;
    const headers: Record<string, string> = { Authorization: `Bearer ${authToken}` };
    if (init.json) Object.assign(headers, { "Content-Type": "application/json" }, timezoneHeader());
    return serviceFetch(`${baseUrl}${path}`, {
      method: init.method ?? "GET",
      headers,
      body: init.body === undefined ? undefined : JSON.stringify(init.body),
      signal: init.signal,
    });
  }, []);

  /** A POST whose failure becomes the service's `HttpError`; answers the parsed JSON, or null without one. */
  const postChecked = useCallback(
    async (path: string, body?: unknown, json = true): Promise<Record<string, unknown> | null> => {
      const response = await request(path, { method: "POST", body, json });
      if (!response.ok) throw await toHttpError(response);
      try {
        const value: unknown = await response.json();
        return isPlainRecord(value) ? value : null;
      } catch {
        return null;
      }
    },
    [request],
  );

  // --- snapshots, following and re-attaching ---

  const applySnapshot = useCallback(
    (snap: Partial<JobSnapshot>, isCurrent: () => boolean): boolean => {
      if (Array.isArray(snap.messages) && (!snap.stateHash || snap.stateHash !== stateHashRef.current)) {
        const settled = snap.messages;
        // Messages made here arrive under the service's ids: they keep their rows, so nothing
        // drawn in them (an open card, a card's first load) starts again.
        const replaced = replacedIds(transcriptRef.current, settled);
        if (replaced.size > 0)
          setRowKeys((keys) => {
            const next = new Map(keys);
            for (const [id, former] of replaced) {
              const key = keys.get(former) ?? former;
              // A fixed id ("live-reattach") can settle more than once; its row goes to the newest.
              for (const [other, taken] of next) if (taken === key) next.delete(other);
              next.set(id, key);
            }
            return next;
          });
        setTranscript((messages) => keepUnchanged(messages, settled, replaced));
        stateHashRef.current = snap.stateHash || null;
      }
      const responseId = snap.activeResponseId || snap.resumeResponseId;
      if (responseId) responseIdRef.current = responseId;
      if ("agent_id" in snap) setJobAgentId(snap.agent_id ?? null);
      if ("reply_mode" in snap) setReplyMode(snap.reply_mode ?? null);
      eventSeqRef.current = typeof snap.eventSeq === "number" ? snap.eventSeq : null;
      const live = isTurnLive({ activeResponseId: snap.activeResponseId ?? null, status: snap.status ?? "", messages: Array.isArray(snap.messages) ? snap.messages : [] });
      if (isCurrent()) setIsStreaming(live);
      setIsLoading(false);
      return live;
    },
    [setTranscript, setIsStreaming],
  );

  const takeSnapshot = useCallback(
    async (jobId: string, signal: AbortSignal | undefined, isCurrent: () => boolean): Promise<boolean> => {
      const response = await request(`/v2/jobs/${enc(jobId)}`, { signal });
      if (!response.ok) throw await toHttpError(response);
      return applySnapshot((await response.json()) as Partial<JobSnapshot>, isCurrent);
    },
    [request, applySnapshot],
  );

  // Applies one stream's events, writing into the assistant message `assistantId` until a read
  // starts a new one.
  const eventHandler = useCallback(
    (assistantId: string, how: { own: boolean; showErrors: boolean; isCurrent: () => boolean }) => {
      let current = assistantId;
      return (event: TurnEvent) => {
        switch (event.type) {
          case "response_id":
            responseIdRef.current = event.id;
            if (how.own) ownResponseIds.current.add(event.id);
            break;
          case "read": {
            const next = newLocalId();
            const named = new Set(event.ids);
            setTranscript((messages) => applyRead(messages, event.ids, localQueueRef.current, next));
            if (localQueueRef.current.some((row) => named.has(row.id))) setLocalQueue((rows) => rows.filter((row) => !named.has(row.id)));
            current = next;
            break;
          }
          case "text":
          case "reasoning":
            setTranscript((messages) => appendDelta(messages, current, event.type, event.delta));
            break;
          case "tool":
            setTranscript((messages) => applyToolEvent(messages, current, event.tool));
            break;
          case "error":
            if (how.showErrors && how.isCurrent()) {
              setError(event.message);
              setErrorType(event.errorType ?? null);
            }
            break;
          case "done":
            break;
        }
      };
    },
    [setTranscript, setLocalQueue],
  );

  const reattachTurn = useCallback(
    async (signal: AbortSignal, isCurrent: () => boolean): Promise<{ outcome: "skipped" | "closed" | "failed"; quickTerminal: boolean }> => {
      const responseId = responseIdRef.current;
      if (!responseId) return { outcome: "skipped", quickTerminal: false };
      const started = Date.now();
      let terminal = false;
      try {
        const seq = eventSeqRef.current;
        const response = await request(`/v1/responses/${enc(responseId)}?stream=true&stream_detail=verbose${seq !== null ? `&after_seq=${seq}` : ""}`, { signal });
        if (!response.ok) throw await toHttpError(response);
        if (!response.body) throw new Error("no response body");
        ({ terminal } = await readTurnStream(withStallWatchdog(response.body), eventHandler("live-reattach", { own: false, showErrors: false, isCurrent })));
      } catch (failure) {
        if (isAbortError(failure) || signal.aborted) throw abortError();
      }
      const elapsed = Date.now() - started;
      if (terminal || elapsed >= QUICK_REATTACH_MS) return { outcome: "closed", quickTerminal: terminal && elapsed < QUICK_REATTACH_MS };
      return { outcome: "failed", quickTerminal: false };
    },
    [request, eventHandler],
  );

  const followJob = useCallback(
    async (jobId: string, signal: AbortSignal, isCurrent: () => boolean): Promise<void> => {
      let delay = FIRST_DELAY_MS;
      // A re-attach that ends at once on a terminal frame while snapshots still say the turn lives
      // would otherwise loop without pause; only one such re-attach follows at once.
      let lastWasQuick = false;
      for (;;) {
        if (signal.aborted) throw abortError();
        let live = false;
        let good = false;
        try {
          live = await takeSnapshot(jobId, signal, isCurrent);
          good = true;
          if (isCurrent()) setReconnecting(false);
          if (!live) return;
          delay = FIRST_DELAY_MS;
        } catch (failure) {
          if (isAbortError(failure) || signal.aborted) throw abortError();
          if (failure instanceof HttpError && failure.status < 500) {
            setIsLoading(false);
            throw failure;
          }
          if (isCurrent()) setReconnecting(true);
        }
        if (good && live) {
          const { outcome, quickTerminal } = await reattachTurn(signal, isCurrent);
          if (outcome === "closed" && !(quickTerminal && lastWasQuick)) {
            lastWasQuick = quickTerminal;
            continue;
          }
          lastWasQuick = false;
        }
        await sleep(delay, signal, true);
        delay = Math.min(delay * 2, MAX_DELAY_MS);
      }
    },
    [takeSnapshot, reattachTurn],
  );

  // --- one operation at a time ---

  const runExclusive = useCallback(async (body: (signal: AbortSignal, isCurrent: () => boolean) => Promise<void>): Promise<void> => {
    opRef.current?.controller.abort();
    const controller = new AbortController();
    const gen = ++genRef.current;
    opRef.current = { controller, gen };
    setReconnecting(false);
    const isCurrent = () => genRef.current === gen && !controller.signal.aborted;
    try {
      await body(controller.signal, isCurrent);
    } finally {
      if (genRef.current === gen) {
        opRef.current = null;
        setReconnecting(false);
      }
    }
  }, []);

  const startFollowing = useCallback(
    (jobId: string, warning: string) =>
      runExclusive(async (signal, isCurrent) => {
        try {
          await followJob(jobId, signal, isCurrent);
        } catch (failure) {
          if (!isAbortError(failure)) console.warn(`${TAG} ${warning}`, failure);
        }
      }),
    [runExclusive, followJob],
  );

  const refresh = useCallback(() => {
    const jobId = jobIdRef.current;
    if (jobId && !opRef.current) void startFollowing(jobId, "refresh stopped:");
  }, [startFollowing]);

  // --- turn requests ---

  const buildRequest = useCallback((turn: Send | Resume): { path: string; body: Record<string, unknown>; retryConflicts: boolean } => {
    const o = optionsRef.current;
    const jobId = jobIdRef.current;
    const where = jobId ? { job_id: jobId } : { scene_id: o.scene };
    const harness = isPlainRecord(o.localHarness) ? { local_harness: o.localHarness } : {};
    const mode = o.programMode ? { program_mode: o.programMode } : {};
    if (turn.kind === "send") {
      if (!jobId && !o.scene) throw new Error("ChatSurface: `scene` is required when starting a new conversation");
      const { content, options } = turn;
      const files = normalizeAttachments(options.files);
      const body: Record<string, unknown> = {
        stream: true,
        input: typeof content === "string" ? content : [{ role: "user", content, ...(files.length ? { files } : {}) }],
        ...where,
      };
      if (options.private && !jobId) body.private = true;
      Object.assign(body, mode);
      if (options.mentions?.length) body.mentions = options.mentions;
      const model = options.model ?? o.model;
      if (model) body.model = model;
      if (options.anchors?.length) body.anchors = options.anchors;
      if (options.fromSearch) body.from_search = true;
      const cells = options.selectedAssetIds ?? options.assets;
      if (Array.isArray(options.selectedAssetIds) || options.assetsSelectionExplicit) body.selected_asset_ids = cells ?? [];
      else if (cells?.length) body.assets = cells;
      return { path: "/v1/responses?stream_detail=verbose", body: { ...body, ...harness }, retryConflicts: false };
    }
    const responseId = responseIdRef.current;
    if (!responseId) throw new Error("useTovrelChat: cannot resume — no response_id captured yet (send a message first)");
    if (turn.approved) {
      const body: Record<string, unknown> = { tool_call_id: turn.callId };
      if (turn.overrideArgs !== undefined) body.override_args = turn.overrideArgs;
      if (turn.always !== undefined) body.always = turn.always;
      return { path: `/v1/responses/${enc(responseId)}/approve_tool?stream_detail=verbose`, body: { ...body, stream: true, ...harness }, retryConflicts: false };
    }
    let output: string;
    if (typeof turn.error === "string") output = turn.error;
    else if ("result" in turn && turn.result !== undefined) output = typeof turn.result === "string" ? turn.result : JSON.stringify(turn.result);
    else throw new Error("useTovrelChat: resume requires `approved:true`, `result`, or `error`");
    return {
      path: "/v1/responses?stream_detail=verbose",
      body: { stream: true, input: [{ type: "function_call_output", call_id: turn.callId, output }], previous_response_id: responseId, ...where, ...mode, ...harness },
      retryConflicts: true,
    };
  }, []);

  /** Runs one turn request as the current operation; answers whether the service accepted it. */
  const runTurnRequest = useCallback(
    (placeholderId: string, turn: Send | Resume): Promise<boolean> => {
      let accepted = false;
      const run = runExclusive(async (signal, isCurrent) => {
        setIsStreaming(true);
        setError(null);
        setErrorType(null);
        try {
          const { path, body, retryConflicts } = buildRequest(turn);
          let response = await request(path, { method: "POST", body, json: true, signal });
          for (let retry = 0; retryConflicts && response.status === 409 && retry < RETRY_409_MS.length; retry++) {
            await response.body?.cancel().catch(() => undefined);
            await sleep(RETRY_409_MS[retry], signal);
            response = await request(path, { method: "POST", body, json: true, signal });
          }
          if (!response.ok) throw await toHttpError(response);
          accepted = true;
          const newJobId = response.headers.get("X-Tovrel-Job-Id");
          if (newJobId) {
            const hadJob = jobIdRef.current !== null;
            jobIdRef.current = newJobId;
            if (!hadJob) optionsRef.current.onJobIdCreated?.(newJobId);
          }
          if (!response.body) throw new Error("no response body");
          if (turn.kind === "send" && newJobId) {
            const { selectedAssetIds, assetsSelectionExplicit, assets, anchors } = turn.options;
            const explicit = Array.isArray(selectedAssetIds) || assetsSelectionExplicit;
            if ((explicit && (selectedAssetIds ?? assets ?? []).length > 0) || (anchors?.length ?? 0) > 0) {
              try {
                await takeSnapshot(newJobId, signal, isCurrent);
              } catch (failure) {
                if (isAbortError(failure) || signal.aborted) throw abortError();
                console.warn(`${TAG} selected-context snapshot skipped:`, failure);
              }
            }
          }
          if (!(response.headers.get("Content-Type") ?? "").includes("text/event-stream")) {
            await response.body.cancel().catch(() => undefined);
            if (jobIdRef.current) await followJob(jobIdRef.current, signal, isCurrent);
            return;
          }
          let terminal = false;
          try {
            ({ terminal } = await readTurnStream(withStallWatchdog(response.body), eventHandler(placeholderId, { own: true, showErrors: true, isCurrent })));
          } catch (failure) {
            if (isAbortError(failure) || signal.aborted) throw abortError();
          }
          if (!jobIdRef.current) {
            if (!terminal) throw new StreamClosedBeforeTerminalError();
            return;
          }
          await followJob(jobIdRef.current, signal, isCurrent);
        } catch (failure) {
          if (isAbortError(failure) || signal.aborted || !isCurrent()) return;
          showError(failure);
          if (failure instanceof HttpError && failure.status === 409 && turn.kind === "send" && jobIdRef.current) {
            await followJob(jobIdRef.current, signal, isCurrent).catch(() => undefined);
          }
        } finally {
          if (isCurrent()) setIsStreaming(false);
        }
      });
      return run.then(() => accepted);
    },
    [runExclusive, setIsStreaming, buildRequest, request, takeSnapshot, followJob, eventHandler, showError],
  );

  const appendPlaceholder = useCallback(() => {
    const id = newLocalId();
    setTranscript((messages) => [...messages, { id, role: "assistant", parts: [] }]);
    return id;
  }, [setTranscript]);

  const send = useCallback(
    (text: string, sendOptions: SendOptions = {}): Promise<boolean> => {
      const user = userMessage(text, normalizeAttachments(sendOptions.files));
      const placeholder: ChatMessage = { id: newLocalId(), role: "assistant", parts: [] };
      setTranscript((messages) => [...messages, user, placeholder]);
      return runTurnRequest(placeholder.id, { kind: "send", content: buildUserContent(user), options: sendOptions });
    },
    [setTranscript, runTurnRequest],
  );

  // --- calls for this computer ---

  const isForThisComputer = useCallback((call: ToolCall, needOwnTurn: boolean): boolean => {
    const { clientToolNames, clientToolTargetId } = optionsRef.current;
    if (clientToolNames && !clientToolNames.includes(call.name)) return false;
    if (call.targetAssetId) return Boolean(clientToolTargetId) && call.targetAssetId === clientToolTargetId;
    // A call that names no computer belongs to the page that started its turn, so two open
    // windows never run one command twice.
    return !needOwnTurn || (responseIdRef.current !== null && ownResponseIds.current.has(responseIdRef.current));
  }, []);

  const markHandled = useCallback((id: string) => {
    handled.current.add(id);
    setHandledShown(new Set(handled.current));
  }, []);

  // A decision the service never took must not stay on screen as taken: the call goes back to
  // what it was, so the person can decide again once the error is read.
  const putBackUnless = useCallback(
    (accepted: boolean, before: ToolCall | undefined) => {
      if (!accepted && before) setTranscript((messages) => updateCall(messages, before.id, () => before));
    },
    [setTranscript],
  );

  const reject = useCallback(
    (callId: string, reason: string = "user_declined"): Promise<void> => {
      const before = findCall(transcriptRef.current, callId);
      setTranscript((messages) => updateCall(messages, callId, (call) => ({ ...call, status: "rejected" })));
      const placeholder = appendPlaceholder();
      return runTurnRequest(placeholder, { kind: "resume", callId, error: reason }).then((accepted) => putBackUnless(accepted, before));
    },
    [setTranscript, appendPlaceholder, runTurnRequest, putBackUnless],
  );

  const approveRef = useRef<(callId: string, options?: ApproveOptions) => Promise<void>>(() => Promise.resolve());

  const runClientCall = useCallback(
    async (call: ToolCall) => {
      const run = optionsRef.current.onClientTool;
      if (!run) return;
      let result: HostToolResult;
      try {
        result = await run(call);
      } catch (failure) {
        await reject(call.id, messageOf(failure));
        return;
      }
      if ("error" in result) await reject(call.id, result.error);
      else await approveRef.current(call.id, { result: result.output === undefined ? null : result.output });
    },
    [reject],
  );

  const approve = useCallback(
    async (callId: string, approveOptions: ApproveOptions = {}): Promise<void> => {
      const call = findCall(transcriptRef.current, callId);
      if (approveOptions.result === undefined && call?.target === "client") {
        if (call.status === "suspended" && !handled.current.has(callId) && optionsRef.current.onClientTool && isForThisComputer(call, false)) {
          markHandled(callId);
          await runClientCall(call);
        }
        return;
      }
      const { overrideArgs } = approveOptions;
      const before = call;
      setTranscript((messages) =>
        updateCall(messages, callId, (old) => ({ ...old, status: "running", ...(overrideArgs ? { input: overrideArgs, edited: true } : {}) })),
      );
      const placeholder = appendPlaceholder();
      const accepted = await runTurnRequest(placeholder, {
        kind: "resume",
        callId,
        approved: approveOptions.result === undefined,
        result: approveOptions.result,
        overrideArgs,
        always: approveOptions.always,
      });
      putBackUnless(accepted, before);
    },
    [isForThisComputer, markHandled, runClientCall, setTranscript, appendPlaceholder, runTurnRequest, putBackUnless],
  );
  approveRef.current = approve;

  const answer = useCallback(
    async (callId: string, given: Answer): Promise<void> => {
      const before = findCall(transcriptRef.current, callId);
      setTranscript((messages) => updateCall(messages, callId, (call) => applyAnswer(call, given)));
      const placeholder = appendPlaceholder();
      try {
        putBackUnless(await runTurnRequest(placeholder, { kind: "resume", callId, result: given }), before);
      } finally {
        refresh();
      }
    },
    [setTranscript, appendPlaceholder, runTurnRequest, refresh, putBackUnless],
  );

  useEffect(() => {
    if (!options.onClientTool) return;
    let marked = false;
    for (const message of transcript)
      for (const call of toolCallsOf(message)) {
        const eligible = call.status === "suspended" && call.target === "client" && call.awaits?.form === "result" && !handled.current.has(call.id);
        if (eligible && isForThisComputer(call, true)) {
          handled.current.add(call.id);
          waiting.current.set(call.id, call);
          marked = true;
        }
      }
    if (marked) setHandledShown(new Set(handled.current));
  }, [transcript, options.onClientTool, options.clientToolTargetId, options.clientToolNames, isForThisComputer]);

  useEffect(() => {
    if (isStreaming || waiting.current.size === 0) return;
    const calls = [...waiting.current.values()];
    waiting.current.clear();
    for (const call of calls) void runClientCall(call);
  }, [transcript, isStreaming, handledShown, runClientCall]);

  // --- stop ---

  const stop = useCallback(async (): Promise<void> => {
    opRef.current?.controller.abort();
    opRef.current = null;
    genRef.current += 1;
    setIsStreaming(false);
    setReconnecting(false);
    let responseId = responseIdRef.current;
    const jobId = jobIdRef.current;
    if (!responseId && jobId) {
      try {
        const response = await request(`/v2/jobs/${enc(jobId)}`);
        if (response.ok) {
          const snap = (await response.json()) as Partial<JobSnapshot>;
          responseId = snap.activeResponseId || snap.resumeResponseId || null;
          if (responseId) responseIdRef.current = responseId;
        }
      } catch {
        responseId = null;
      }
    }
    if (!responseId) console.warn(`${TAG} stop: no response id to cancel — the turn may still be running`);
    else {
      try {
        const response = await request(`/v1/responses/${enc(responseId)}/cancel`, { method: "POST" });
        if (!response.ok && response.status !== 404 && response.status !== 409) console.warn(`${TAG} stop: cancel rejected (${response.status})`);
      } catch {
        console.warn(`${TAG} stop: cancel failed`);
      }
    }
    if (localQueueRef.current.length > 0 || transcriptRef.current.some((m) => m.queued)) refresh();
  }, [setIsStreaming, request, refresh]);

  // --- the job's queue, posts, plans and waits ---

  const waitForJobId = useCallback(async (): Promise<string | null> => {
    const started = Date.now();
    for (;;) {
      if (jobIdRef.current) return jobIdRef.current;
      if (!isStreamingRef.current || Date.now() - started >= JOB_ID_WAIT_MS) return null;
      await sleep(JOB_ID_POLL_MS);
    }
  }, []);

  const sendNow = useCallback(
    (id: string): Promise<void> => {
      setSendingNow((set) => new Set(set).add(id));
      return runExclusive(async (signal, isCurrent) => {
        setIsStreaming(true);
        setError(null);
        setErrorType(null);
        try {
          const response = await request(`/v2/messages/${enc(id)}/send-now`, { method: "POST", signal });
          if (!response.ok) throw await toHttpError(response);
        } catch (failure) {
          if (isAbortError(failure) || signal.aborted) return;
          if (isCurrent()) {
            setSendingNow((set) => without(set, id));
            showError(failure);
          }
        }
        const jobId = jobIdRef.current;
        try {
          if (jobId) await followJob(jobId, signal, isCurrent);
        } catch (failure) {
          if (!isAbortError(failure)) console.warn(`${TAG} send now follow stopped:`, failure);
        } finally {
          if (isCurrent()) setIsStreaming(false);
        }
      });
    },
    [runExclusive, setIsStreaming, request, followJob, showError],
  );

  const enqueue = useCallback(
    async (text: string, enqueueOptions: EnqueueOptions = {}): Promise<void> => {
      if (!isStreamingRef.current) {
        await send(text, { files: enqueueOptions.files, mentions: enqueueOptions.mentions });
        return;
      }
      const files = normalizeAttachments(enqueueOptions.files);
      const localId = newLocalId();
      setLocalQueue((rows) => [...rows, { id: localId, content: text, ...(files.length ? { attachments: files.length } : {}) }]);
      const dropRow = () => setLocalQueue((rows) => rows.filter((row) => row.id !== localId));
      const jobId = await waitForJobId();
      if (!jobId) {
        dropRow();
        await send(text, { files: enqueueOptions.files, mentions: enqueueOptions.mentions });
        return;
      }
      let reply: Record<string, unknown> | null;
      try {
        reply = await postChecked("/v2/messages", {
          job_id: jobId,
          content: text,
          client_message_id: localId,
          ...(files.length ? { files } : {}),
          ...(enqueueOptions.mentions?.length ? { mentions: enqueueOptions.mentions } : {}),
        });
      } catch (failure) {
        dropRow();
        throw failure;
      }
      const callId = typeof reply?.call_id === "string" ? reply.call_id : null;
      if (callId) {
        const later = isPlainRecord(reply?.later) ? reply.later : null;
        setLocalQueue((rows) =>
          rows.map((row) => {
            if (row.id !== localId) return row;
            const next: QueuedMessage = { ...row, id: callId };
            if (later) {
              next.hold = "later";
              if (typeof later.at === "string") next.at = later.at;
              if (typeof later.says === "string") next.says = later.says;
            }
            return next;
          }),
        );
      }
      if (enqueueOptions.now && callId) await sendNow(callId);
      else refresh();
    },
    [send, setLocalQueue, waitForJobId, postChecked, sendNow, refresh],
  );

  const unqueue = useCallback(
    async (id: string): Promise<void> => {
      setWithdrawn((set) => new Set(set).add(id));
      try {
        await postChecked(`/v2/messages/${enc(id)}/withdraw`, undefined, false);
      } catch (failure) {
        setWithdrawn((set) => without(set, id));
        setError(messageOf(failure));
      }
    },
    [postChecked],
  );

  const reschedule = useCallback(
    async (id: string, at: string): Promise<void> => {
      try {
        const reply = await postChecked(`/v2/messages/${enc(id)}/reschedule`, { at });
        const later = isPlainRecord(reply?.later) ? reply.later : null;
        if (later && typeof later.at === "string") {
          const confirmed = later.at;
          setNewTimes((map) => new Map(map).set(id, confirmed));
        }
      } catch (failure) {
        setError(messageOf(failure));
      }
    },
    [postChecked],
  );

  const post = useCallback(
    async (text: string, postOptions: PostOptions = {}): Promise<void> => {
      const hadJob = jobIdRef.current;
      if (!hadJob && !optionsRef.current.scene) throw new Error("useTovrelChat: `scene` is required when starting a new thread");
      const files = normalizeAttachments(postOptions.files);
      const message = userMessage(text, files);
      setTranscript((messages) => [...messages, message]);
      setError(null);
      setErrorType(null);
      let reply: Record<string, unknown> | null;
      try {
        reply = await postChecked("/v2/messages", {
          ...(hadJob ? { job_id: hadJob } : { scene_id: optionsRef.current.scene }),
          content: text,
          client_message_id: message.id,
          ...(files.length ? { files } : {}),
          ...(postOptions.mentions?.length ? { mentions: postOptions.mentions } : {}),
        });
      } catch (failure) {
        setTranscript((messages) => messages.filter((m) => m.id !== message.id));
        showError(failure);
        throw failure;
      }
      if (!hadJob && typeof reply?.job_id === "string" && reply.job_id) {
        jobIdRef.current = reply.job_id;
        setReplyMode("mentions");
        optionsRef.current.onJobIdCreated?.(reply.job_id);
      }
      refresh();
    },
    [setTranscript, postChecked, showError, refresh],
  );

  const cancelPlan = useCallback(
    async (callId: string): Promise<void> => {
      setCancelledPlans((set) => new Set(set).add(callId));
      try {
        await postChecked(`/v2/plans/${enc(callId)}/cancel`);
      } catch (failure) {
        setCancelledPlans((set) => without(set, callId));
        setError(messageOf(failure));
      }
      refresh();
    },
    [postChecked, refresh],
  );

  const waitControl = useCallback(
    async (path: string, body?: unknown): Promise<void> => {
      try {
        await postChecked(path, body);
      } catch (failure) {
        setError(messageOf(failure));
      }
      refresh();
    },
    [postChecked, refresh],
  );
  const waitNow = useCallback((waitId: string) => waitControl(`/v2/waits/${enc(waitId)}/now`), [waitControl]);
  const moveWait = useCallback((waitId: string, at: string) => waitControl(`/v2/waits/${enc(waitId)}/reschedule`, { at }), [waitControl]);

  // --- opening a job, visibility, unmount ---

  const firstOpen = useRef(true);
  useEffect(() => {
    const jobId = options.jobId;
    const first = firstOpen.current;
    firstOpen.current = false;
    if (!jobId) {
      setIsLoading(false);
      return;
    }
    if (jobIdRef.current !== jobId) {
      jobIdRef.current = jobId;
      responseIdRef.current = null;
    }
    if (!(first && optionsRef.current.initialSnapshot)) {
      stateHashRef.current = null;
      if (transcriptRef.current.length === 0) setIsLoading(true);
    }
    if (!opRef.current) void startFollowing(jobId, "follow stopped:");
    const onVisible = () => {
      if (document.visibilityState === "visible" && !opRef.current) void startFollowing(jobId, "follow stopped:");
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => document.removeEventListener("visibilitychange", onVisible);
  }, [options.jobId, startFollowing]);

  useEffect(
    () => () => {
      opRef.current?.controller.abort();
      opRef.current = null;
      genRef.current += 1;
    },
    [],
  );

  // Local rows the transcript now holds are the service's from here on.
  useEffect(() => {
    const ids = new Set(transcript.map((m) => m.id));
    if (localQueueRef.current.some((row) => ids.has(row.id))) setLocalQueue((rows) => rows.filter((row) => !ids.has(row.id)));
  }, [transcript, setLocalQueue]);

  // Messages the adjustments rewrite are new objects on every pass; the last ones shown stand in
  // for those that came out the same.
  const shownRef = useRef<ChatMessage[]>([]);
  const messages = useMemo(() => {
    shownRef.current = keepUnchanged(shownRef.current, shownTranscript(transcript, { handled: handledShown, sendingNow, cancelledPlans }), rowKeys);
    return shownRef.current;
  }, [transcript, handledShown, sendingNow, cancelledPlans, rowKeys]);
  const queued = useMemo(
    () => queuedRows(transcript, { local: localQueue, withdrawn, sendingNow, newTimes }),
    [transcript, localQueue, withdrawn, sendingNow, newTimes],
  );

  return {
    messages,
    rowKeys,
    isStreaming,
    isLoading,
    reconnecting,
    error,
    errorType,
    jobAgentId,
    replyMode,
    send,
    approve,
    reject,
    answer,
    stop,
    refresh,
    enqueue,
    queued,
    sendNow,
    unqueue,
    reschedule,
    post,
    cancelPlan,
    waitNow,
    moveWait,
  };
}

function without<T>(set: ReadonlySet<T>, value: T): ReadonlySet<T> {
  const next = new Set(set);
  next.delete(value);
  return next;
}
