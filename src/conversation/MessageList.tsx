// The transcript: day dividers, people's messages, the agent's messages with their parts, the foot
// under each turn, programs that wait for something outside, the working indicator and the queue.
// Rows are memoised on their message, so a streamed delta redraws only the message it grows.
import { memo, startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import {
  BelowPlansContext,
  CardActionsContext,
  CellFaceContext,
  ClientToolsHereContext,
  CredentialFillContext,
  MemberNamesContext,
  OpenCellContext,
  PlanControlsContext,
  SupersededFailuresContext,
  type Answer,
  type Approve,
  type CellReference,
  type Reject,
  type RenderAssetPreview,
  type RenderCellFace,
} from "../conversationModel/contexts";
import { dayKey, dayLabel, parseTime, supersededFailures, webUrl } from "../conversationModel/listHelpers";
import { CopyButton, MessageTime } from "../cards/pieces";
import { hasComingUp, planTitle, programOf } from "../conversationModel/planModel";
import { PlanRanLine } from "./ComingUpPanel";
import { QueuedMessageList } from "./QueuedMessageList";
import type { ChatMessage, MessagePart, QueuedMessage, ToolCall } from "../conversationModel/records";
import { renderParts } from "./renderParts";
import { countPeople } from "../conversationModel/text";
import { ToolOpRow } from "./ToolOpRow";
import { TurnFoot } from "./TurnFoot";
import { findInterstitials, groupTurns, mergeReasoning, type TurnGroup } from "../conversationModel/turnGroups";

export type MessageListProps = {
  messages: ChatMessage[];
  /** For a message whose id changed (a local one settled under the service's), the id its row was first drawn under. */
  rowKeys?: ReadonlyMap<string, string>;
  isStreaming: boolean;
  isLoading?: boolean;
  emptyHint?: ReactNode;
  onApprove?: Approve;
  onReject?: Reject;
  renderAssetPreview?: RenderAssetPreview;
  renderCellFace?: RenderCellFace;
  onOpenCell?: (cell: CellReference) => void;
  showAuthorNames?: boolean;
  authorNames?: Readonly<Record<string, string>>;
  authorAvatars?: Readonly<Record<string, string>>;
  clientToolsRunHere?: boolean;
  onCredentialFill?: (callId: string, values: unknown) => void;
  cards?: { answer: Answer };
  queued?: QueuedMessage[];
  onSendNow?: (id: string) => void;
  onUnqueue?: (id: string) => void;
  onReschedule?: (id: string, at: string) => void;
  onCancelPlan?: (callId: string) => void;
  onWaitNow?: (callId: string, nodeId?: string) => void;
  onMoveWait?: (callId: string, at: string, nodeId?: string) => void;
};

const EMPTY_NAMES: Readonly<Record<string, string>> = {};
const STICK_PX = 60;
// Rows go into blocks that the browser skips whole while out of view. Each skipped element costs a
// check on every frame, so a block of rows costs what one row would.
const ROWS_PER_BLOCK = 25;
// A transcript that arrives long at once (a job's history) draws its newest blocks first and the
// older ones one block at a time after, so the reader sees the end at once and can type meanwhile.
const LONG_ARRIVAL_BLOCKS = 4;
const FIRST_BLOCKS = 2;

// Read once per message object: a long list would otherwise parse every time again on each delta.
const timesOf = new WeakMap<ChatMessage, { at: number | null; day: string | null }>();
function messageTimes(message: ChatMessage) {
  let times = timesOf.get(message);
  if (!times) {
    times = { at: parseTime(message.createdAt)?.getTime() ?? null, day: dayKey(message.createdAt) };
    timesOf.set(message, times);
  }
  return times;
}

const finished = (status: string) => status === "completed" || status === "failed" || status === "rejected";

export function messageCopyText(message: Pick<ChatMessage, "parts">): string {
  return message.parts
    .flatMap((part) => (part.type === "text" ? [part.text] : []))
    .join("\n")
    .trim();
}

const NONE_BELOW: ReadonlySet<string> = new Set();
const waitsOutside = (call: ToolCall) => call.name === "run_program" && !call.parentId && hasComingUp(programOf(call.input));

type Placement = { below: { call: ToolCall; steps: ToolCall[] }[]; ran: { call: ToolCall; steps: ToolCall[]; at: number }[] };

/** Programs waiting on something outside go below the list; those that ended later get a line at their end. */
export function placePrograms(messages: readonly ChatMessage[]): Placement {
  const placement: Placement = { below: [], ran: [] };
  messages.forEach((message, index) => {
    const steps = (id: string) => message.parts.flatMap((p) => (p.type === "tool" && p.tool.parentId === id ? [p.tool] : []));
    for (const part of message.parts) {
      if (part.type !== "tool" || !waitsOutside(part.tool)) continue;
      const call = part.tool;
      if ((call.status === "running" || call.status === "suspended") && index < messages.length - 1) {
        placement.below.push({ call, steps: steps(call.id) });
        continue;
      }
      const ended = parseTime(call.endedAt);
      const next = parseTime(messages[index + 1]?.createdAt);
      const dropped = call.status === "rejected" || /^(Cancelled|Replaced by)/.test(call.error ?? "");
      if (finished(call.status) && ended && next && ended > next && !dropped) {
        placement.ran.push({ call, steps: steps(call.id), at: ended.getTime() });
      }
    }
  });
  placement.ran.sort((a, b) => a.at - b.at);
  return placement;
}

/** The same set object while its members stay the same, so context readers are not redrawn. */
function useStableSet<T>(next: ReadonlySet<T>): ReadonlySet<T> {
  const kept = useRef(next);
  const previous = kept.current;
  if (previous !== next && (previous.size !== next.size || [...next].some((item) => !previous.has(item)))) kept.current = next;
  return kept.current;
}

type RowProps = {
  message: ChatMessage;
  divider: string | null;
  authorLine: { name: string; avatar: string | null } | null;
  streamingLast: boolean;
  turn: TurnGroup | undefined;
  footSet: ReadonlySet<string>;
  interstitials: ReadonlySet<MessagePart>;
  reasoning: ReadonlyMap<MessagePart, string | undefined>;
  onApprove?: Approve;
  onReject?: Reject;
  renderAssetPreview?: RenderAssetPreview;
};

// Only what concerns this row's own parts counts: the list's sets are rebuilt on every change.
function sameRow(a: RowProps, b: RowProps): boolean {
  for (const key of Object.keys(a) as (keyof RowProps)[]) {
    if (key === "footSet" || key === "interstitials" || key === "reasoning" || key === "authorLine" || key === "turn") continue;
    if (a[key] !== b[key]) return false;
  }
  // Only the turn's last message draws its foot; the others need not redraw while the turn grows.
  const drawsFoot = (props: RowProps) => props.turn?.last.id === props.message.id;
  if (drawsFoot(a) !== drawsFoot(b) || (drawsFoot(b) && a.turn !== b.turn)) return false;
  if (a.authorLine?.name !== b.authorLine?.name || a.authorLine?.avatar !== b.authorLine?.avatar) return false;
  return b.message.parts.every(
    (part) =>
      a.interstitials.has(part) === b.interstitials.has(part) &&
      a.reasoning.get(part) === b.reasoning.get(part) &&
      (part.type !== "tool" || a.footSet.has(part.tool.id) === b.footSet.has(part.tool.id)),
  );
}

const MessageRow = memo(function MessageRow(props: RowProps) {
  const { message, divider, authorLine, streamingLast, turn, footSet, interstitials, reasoning } = props;
  const text = messageCopyText(message);
  const dividerLine = divider && (
    <div className="tovrel-chat-day-divider" role="separator">
      <span>{divider}</span>
    </div>
  );
  if (message.role === "user") {
    const hasAssets = message.parts.some((part) => part.type === "asset_selection");
    return (
      <>
        {dividerLine}
        <div className={hasAssets ? "tovrel-chat-msg tovrel-chat-msg-user tovrel-chat-msg-user-with-assets" : "tovrel-chat-msg tovrel-chat-msg-user"} data-message-id={message.id}>
          {authorLine && (
            <div className="tovrel-chat-author">
              {authorLine.avatar && <img className="tovrel-chat-avatar" src={authorLine.avatar} alt="" referrerPolicy="no-referrer" />}
              <span>{authorLine.name}</span>
            </div>
          )}
          <div className="tovrel-chat-bubble">{renderParts(message.parts, { role: "user" })}</div>
          <div className="tovrel-chat-meta">
            <MessageTime time={message.createdAt} />
            {text && <CopyButton text={text} />}
          </div>
        </div>
      </>
    );
  }
  const drawn = renderParts(message.parts, {
    role: "assistant",
    onApprove: props.onApprove,
    onReject: props.onReject,
    renderAssetPreview: props.renderAssetPreview,
    footSet,
    interstitials,
    reasoning,
  });
  const foot = turn && turn.last.id === message.id && turn.footSet.size > 0;
  if (drawn.length === 0 && !foot && !text) return dividerLine || null;
  return (
    <>
      {dividerLine}
      <div className="tovrel-chat-msg tovrel-chat-msg-assistant" data-message-id={message.id}>
        {drawn}
        {foot && (
          <TurnFoot turn={turn} streaming={streamingLast} onApprove={props.onApprove} onReject={props.onReject} renderAssetPreview={props.renderAssetPreview} />
        )}
        {text && !streamingLast && (
          <div className="tovrel-chat-meta">
            <CopyButton text={text} />
            <MessageTime time={message.createdAt} />
          </div>
        )}
      </div>
    </>
  );
}, sameRow);

export function ConversationSkeleton() {
  return (
    <div className="tovrel-chat-skeleton" role="status" aria-label="Loading conversation">
      <span />
      <span />
      <span />
    </div>
  );
}

export function MessageList(props: MessageListProps) {
  const { messages, isStreaming, isLoading = false, emptyHint, onApprove, onReject, renderAssetPreview, queued = [] } = props;
  const shown = useMemo(() => messages.filter((message) => !(message.role === "user" && message.queued)), [messages]);

  const derived = useMemo(() => {
    const turns = groupTurns(shown, waitsOutside);
    const turnOf = new Map<string, TurnGroup>();
    for (const turn of turns) {
      let inside = false;
      for (const message of shown) {
        if (message.id === turn.first.id) inside = true;
        if (inside) turnOf.set(message.id, turn);
        if (message.id === turn.last.id) break;
      }
    }
    const footSet = new Set(turns.flatMap((turn) => [...turn.footSet]));
    return {
      ids: new Set(shown.map((message) => message.id)),
      turnOf,
      footSet,
      interstitials: findInterstitials(shown),
      reasoning: mergeReasoning(shown),
      superseded: supersededFailures(shown),
      placement: placePrograms(shown),
    };
  }, [shown]);

  const superseded = useStableSet(derived.superseded);
  const belowIds = useStableSet(useMemo(() => new Set(derived.placement.below.map((entry) => entry.call.id)), [derived.placement]));
  const namedAuthors = props.showAuthorNames || countPeople(shown) > 1;

  const { answer } = props.cards ?? {};
  const cardActions = useMemo(
    () => (answer ? { answer, approve: onApprove ?? (() => undefined), reject: onReject ?? (() => undefined) } : null),
    [answer, onApprove, onReject],
  );
  const { onCancelPlan, onWaitNow, onMoveWait } = props;
  const planControls = useMemo(() => ({ cancel: onCancelPlan, now: onWaitNow, move: onMoveWait }), [onCancelPlan, onWaitNow, onMoveWait]);

  // Stick to the bottom while the reader is there; scrolling up lets them read in peace.
  const box = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  // Where the list last put itself. A scroll event that is only the echo of that move must not
  // count as the reader leaving, even when more text has grown below it meanwhile.
  const followedTo = useRef(Infinity);
  const onScroll = useCallback(() => {
    const el = box.current;
    if (!el) return;
    atBottom.current = el.scrollTop >= followedTo.current - 1 || el.scrollHeight - el.scrollTop - el.clientHeight < STICK_PX;
    if (!atBottom.current) followedTo.current = Infinity;
  }, []);
  useLayoutEffect(() => {
    if (!atBottom.current) return;
    const frame = requestAnimationFrame(() => {
      // The reader may have scrolled away since the change; scroll events come before frames.
      const el = box.current;
      if (!el || !atBottom.current) return;
      el.scrollTop = el.scrollHeight;
      followedTo.current = el.scrollTop;
    });
    return () => cancelAnimationFrame(frame);
  }, [shown, isStreaming, queued, derived.placement]);

  const blockCount = Math.ceil(shown.length / ROWS_PER_BLOCK);
  const [drawing, setDrawing] = useState({ blocks: 0, from: 0 });
  let drawnFrom = drawing.from;
  if (drawing.blocks !== blockCount) {
    drawnFrom = blockCount - drawing.blocks > LONG_ARRIVAL_BLOCKS ? blockCount - FIRST_BLOCKS : Math.min(drawing.from, blockCount);
    setDrawing({ blocks: blockCount, from: drawnFrom });
  }
  useEffect(() => {
    if (drawnFrom === 0) return;
    // A task apart, and as a transition, so keys and streamed text go first.
    const timer = setTimeout(() => startTransition(() => setDrawing((now) => ({ ...now, from: Math.max(0, now.from - 1) }))));
    return () => clearTimeout(timer);
  }, [drawnFrom]);

  const last = shown.at(-1);
  const blocks: ReactNode[][] = [];
  let rows: ReactNode[] = [];
  const ran = [...derived.placement.ran];
  const drawRanUntil = (until: number) => {
    while (ran.length && ran[0].at < until) {
      const entry = ran.shift()!;
      rows.push(
        <PlanRanLine
          key={`ran-${entry.call.id}`}
          nodes={programOf(entry.call.input)}
          steps={entry.steps}
          title={planTitle(entry.call.input)}
          endedAt={entry.call.endedAt ?? ""}
          failed={entry.call.status !== "completed"}
        />,
      );
    }
  };
  let lastDay: string | null = null;
  let firstDivider = true;
  shown.forEach((message, index) => {
    if (index % ROWS_PER_BLOCK === 0) blocks.push((rows = []));
    const { at, day } = messageTimes(message);
    if (at !== null) drawRanUntil(at);
    let divider: string | null = null;
    if (day && day !== lastDay) {
      const label = dayLabel(message.createdAt);
      if (!(firstDivider && label === "Today")) divider = label;
      firstDivider = false;
      lastDay = day;
    }
    const author = message.role === "user" ? message.author : undefined;
    const authorLine =
      author && (author.kind !== "human" || namedAuthors)
        ? {
            name: (author.userId && props.authorNames?.[author.userId]) || author.label || "",
            avatar: webUrl(author.userId ? props.authorAvatars?.[author.userId] : undefined),
          }
        : null;
    // A message keeps the row it was first drawn in, unless a message drawn now holds that id.
    const rowKey = props.rowKeys?.get(message.id);
    rows.push(
      <MessageRow
        key={rowKey === undefined || derived.ids.has(rowKey) ? message.id : rowKey}
        message={message}
        divider={divider}
        authorLine={authorLine}
        streamingLast={isStreaming && message === last}
        turn={derived.turnOf.get(message.id)}
        footSet={derived.footSet}
        interstitials={derived.interstitials}
        reasoning={derived.reasoning}
        onApprove={onApprove}
        onReject={onReject}
        renderAssetPreview={renderAssetPreview}
      />,
    );
  });
  drawRanUntil(Infinity);

  const lastCalls = last?.parts.filter((part) => part.type === "tool") ?? [];
  const callBusy = lastCalls.some((part) => part.tool.status === "running" || part.tool.status === "suspended");

  return (
    <CardActionsContext.Provider value={cardActions}>
      <PlanControlsContext.Provider value={planControls}>
        <ClientToolsHereContext.Provider value={props.clientToolsRunHere}>
          <CredentialFillContext.Provider value={props.onCredentialFill}>
            <SupersededFailuresContext.Provider value={superseded}>
              <CellFaceContext.Provider value={props.renderCellFace}>
                <OpenCellContext.Provider value={props.onOpenCell}>
                  <BelowPlansContext.Provider value={belowIds}>
                    <MemberNamesContext.Provider value={props.authorNames ?? EMPTY_NAMES}>
                      <div className="tovrel-chat-messages" ref={box} onScroll={onScroll}>
                        {blocks.map((blockRows, index) =>
                          index < drawnFrom ? (
                            <div key={index} className="tovrel-chat-block tovrel-chat-block-waiting" />
                          ) : (
                            <div key={index} className="tovrel-chat-block">
                              {blockRows}
                            </div>
                          ),
                        )}
                        {shown.length === 0 && isLoading && !isStreaming && <ConversationSkeleton />}
                        {shown.length === 0 && !isLoading && emptyHint && <div className="tovrel-chat-empty">{emptyHint}</div>}
                        {isStreaming && !callBusy && (
                          <div className="tovrel-chat-op tovrel-chat-op-running tovrel-chat-working">
                            <span className="tovrel-chat-working-dot" aria-hidden="true" />
                            <span>{last && last.parts.length > 0 ? "working…" : "thinking…"}</span>
                          </div>
                        )}
                        {/* The copies below the list draw their panels, so they must not see their own ids as drawn below. */}
                        <BelowPlansContext.Provider value={NONE_BELOW}>
                          {derived.placement.below.map(({ call, steps }) => (
                            <div key={`below-${call.id}`} className="tovrel-chat-msg tovrel-chat-msg-assistant tovrel-chat-plan-below">
                              <ToolOpRow tool={call} liveSteps={steps} onApprove={onApprove} onReject={onReject} renderAssetPreview={renderAssetPreview} />
                            </div>
                          ))}
                        </BelowPlansContext.Provider>
                        {queued.length > 0 && (
                          <QueuedMessageList
                            queued={queued}
                            isStreaming={isStreaming}
                            onSendNow={props.onSendNow}
                            onUnqueue={props.onUnqueue}
                            onReschedule={props.onReschedule}
                          />
                        )}
                      </div>
                    </MemberNamesContext.Provider>
                  </BelowPlansContext.Provider>
                </OpenCellContext.Provider>
              </CellFaceContext.Provider>
            </SupersededFailuresContext.Provider>
          </CredentialFillContext.Provider>
        </ClientToolsHereContext.Provider>
      </PlanControlsContext.Provider>
    </CardActionsContext.Provider>
  );
}
