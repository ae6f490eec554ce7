// Under the last message of a turn: what the agent did, as one card per cell it touched, a caption
// of receipts, changes and a sentence, and while the turn runs, a line of what it is doing now and
// the calls that wait for a person.
import { useContext, useEffect, useMemo, useRef, useState } from "react";
import { buildActivitySentence, failureSentence, sentencePieces, sentenceText, type TitleOf } from "../conversationModel/activity";
import { showsProgramApproval } from "../conversationModel/approvals";
import { useSlowRunning, useTurnBurst } from "../cards/cardHooks";
import { buildCellCards, cardOpenTarget, cardOpLine, type CellCard } from "../cards/cellCards";
import { CardStack } from "../cards/CardStack";
import type { Preview } from "../conversationModel/faces";
import { CardSheet } from "./CardSheet";
import { CardActions } from "./CardActions";
import { CellFaceContext, ChatApiContext, OpenCellContext, SupersededFailuresContext, type Approve, type Reject, type RenderAssetPreview } from "../conversationModel/contexts";
import { foldedFailures, isEarlyProgramFailure } from "../conversationModel/listHelpers";
import { asListedStep, LiveStepList } from "./LiveStepList";
import { OpDetail } from "./OpDetail";
import { planTitle, programOf } from "../conversationModel/planModel";
import { flattenProgram, onlyHeldIsCard } from "../conversationModel/planSteps";
import type { ToolCall } from "../conversationModel/records";
import { renderToolRuns } from "./renderParts";
import { toolLabel } from "../conversationModel/toolLabel";
import { approveLabel, rejectLabel } from "../conversationModel/toolTexts";
import { ToolOpRow } from "./ToolOpRow";
import type { TurnGroup } from "../conversationModel/turnGroups";
import { becomesReceipt, buildTurnLedger, isFootLive, waitsForPerson } from "../conversationModel/turnLedger";
import { ChangeText, ReceiptText, SentenceText, TurnLine } from "./TurnLine";

export type TurnFootProps = {
  turn: TurnGroup;
  streaming: boolean;
  onApprove?: Approve;
  onReject?: Reject;
  renderAssetPreview?: RenderAssetPreview;
};

export const NOW_LINE_MS = 900;

/** A text that changes no more often than every 900 ms, catching up with the newest once the time is up. */
export function useSteadyText(text: string): string {
  const [shown, setShown] = useState(text);
  // The text the line appears with is its first change: the next one waits the full time after it.
  const [appearedAt] = useState(() => (text ? Date.now() : Number.NEGATIVE_INFINITY));
  const changedAt = useRef(appearedAt);
  useEffect(() => {
    if (text === shown) return;
    const wait = Math.max(0, NOW_LINE_MS - (Date.now() - changedAt.current));
    const timer = setTimeout(() => {
      changedAt.current = Date.now();
      setShown(text);
    }, wait);
    return () => clearTimeout(timer);
  }, [text, shown]);
  return shown;
}

/** Plan-step titles of the turn's programs, by the call each step became. */
export function stepTitles(programs: readonly ToolCall[]): Map<string, string> {
  const titles = new Map<string, string>();
  for (const program of programs) {
    const input = program.input as Record<string, unknown> | undefined;
    const nodes = programOf(input) ?? input?.nodes;
    if (!Array.isArray(nodes)) continue;
    for (const row of flattenProgram(nodes)) {
      if ("callId" in row && row.callId && row.title) titles.set(row.callId, row.title);
    }
  }
  return titles;
}

/** Failed steps that get no line: plans that never started, and failures later work went past (unless just seen live). */
export function quietFailures(
  steps: readonly ToolCall[],
  superseded: ReadonlySet<string>,
  wasLive: boolean,
  burst: ReadonlySet<string>,
): Set<string> {
  const folded = foldedFailures(steps);
  const quiet = new Set<string>();
  for (const step of steps) {
    if (step.status !== "failed") continue;
    if (isEarlyProgramFailure(step)) {
      quiet.add(step.id);
      continue;
    }
    const passed = step.parentId ? folded.has(step.id) : superseded.has(step.id);
    if (passed && !(wasLive && burst.has(step.id))) quiet.add(step.id);
  }
  return quiet;
}

// Calls seen while their turn was live. A foot can still be drawn afresh while its turn is shown
// (its row moving into another block of the list), and the foot that takes over must still know
// the turn was watched as it ran.
const seenLive = new Set<string>();

function useWasLive(steps: readonly ToolCall[], live: boolean): boolean {
  useEffect(() => {
    if (live) for (const step of steps) seenLive.add(step.id);
  });
  const [mounted] = useState(live);
  return live || mounted || steps.some((step) => seenLive.has(step.id));
}

type OpenItem = undefined | "list" | `change-${string}` | `receipt-${string}` | `card-${string}` | "caption";

export function TurnFoot({ turn, streaming, onApprove, onReject, renderAssetPreview }: TurnFootProps) {
  const superseded = useContext(SupersededFailuresContext);
  const renderFace = useContext(CellFaceContext);
  const openCell = useContext(OpenCellContext);
  const api = useContext(ChatApiContext);
  const live = isFootLive(turn, streaming);
  const wasLive = useWasLive(turn.steps, live);
  const [open, setOpen] = useState<OpenItem>();
  const [fanned, setFanned] = useState(false);
  const [folded, setFolded] = useState<ReadonlySet<string>>(() => new Set());
  const [fromBox, setFromBox] = useState<DOMRect>();
  const toggle = (item: OpenItem) => setOpen(open === item ? undefined : item);

  const failedPrograms = turn.programs.filter((program) => program.status === "failed" && !superseded.has(program.id));
  const hidden = new Set(failedPrograms.map((program) => program.id));
  const considered = turn.steps.filter((step) => !hidden.has(step.id) && !(step.parentId && hidden.has(step.parentId)));

  const ledger = useMemo(() => buildTurnLedger(considered, toolLabel), [considered]);
  const burst = useTurnBurst(turn.steps);
  const slow = useSlowRunning(turn.steps);
  const titles = useMemo(() => stepTitles(turn.programs), [turn.programs]);
  const titleOf: TitleOf = (call) => titles.get(call.id);
  const cards = buildCellCards(considered, toolLabel).filter((card) => card.steps.some((step) => step.status !== "running" || slow.has(step.id)));

  const burstIds = new Set(burst.map((call) => call.id));
  const quiet = quietFailures(considered, superseded, wasLive, burstIds);
  const failures = considered.filter((step) => step.status === "failed" && !becomesReceipt(step) && !quiet.has(step.id));

  const runningPlan = [...turn.programs]
    .reverse()
    .find((program) => (program.status === "running" || program.status === "suspended") && (turn.children.get(program.id)?.length ?? 0) > 0);
  const nowSentence = buildActivitySentence(
    burst.filter((call) => !becomesReceipt(call) && !waitsForPerson(call)),
    toolLabel,
    titleOf,
  );
  const nowText = live ? (runningPlan ? planTitle(runningPlan.input) : "") || (nowSentence ? sentenceText(nowSentence) : "") : "";
  const shownNow = useSteadyText(nowText);

  const mode = live && !fanned ? "row" : fanned ? "fanned" : "pile";
  const openCard = open?.startsWith("card-") ? cards.find((card) => `card-${card.id}` === open) : undefined;

  const onOpen = (card: CellCard, box: DOMRect, seen: Preview | undefined) => {
    if (openCell) {
      const target = cardOpenTarget(card, toolLabel, titleOf, seen);
      if (target.real) {
        openCell({ id: target.id, name: target.name, real: true, ...(target.seen ? { preview: target.seen } : {}) });
        return;
      }
    }
    setFromBox(box);
    setOpen(`card-${card.id}`);
  };

  const sentence = ledger.words ? sentenceText(ledger.words) : "";
  const caption = !live && (sentence || ledger.also);
  const pending = live ? considered.filter(waitsForPerson) : [];
  const heldPrograms = live
    ? turn.programs.filter(
        (program) =>
          program.status === "suspended" &&
          showsProgramApproval(program, turn.children.get(program.id) ?? []) &&
          !onlyHeldIsCard(turn.children.get(program.id) ?? []),
      )
    : [];

  return (
    <div className="tovrel-chat-turn">
      {failedPrograms.map((program) => (
        <ToolOpRow
          key={program.id}
          tool={program}
          startOpen
          liveSteps={turn.children.get(program.id)}
          onApprove={onApprove}
          onReject={onReject}
          renderAssetPreview={renderAssetPreview}
        />
      ))}
      <div className={`tovrel-chat-turn-foot ${mode === "row" ? "is-row" : mode === "fanned" ? "is-fanned" : "is-rest"}`}>
        {live && (shownNow || cards.length > 0) && (
          <button type="button" className="tovrel-chat-turn-now" aria-expanded={open === "list"} onClick={() => toggle("list")}>
            {shownNow}
          </button>
        )}
        <CardStack
          cards={cards}
          mode={mode}
          onToggle={() => setFanned(true)}
          onFold={() => {
            setFanned(false);
            if (open !== "list") setOpen(undefined);
          }}
          onMore={() => toggle("list")}
          opOf={(card) => cardOpLine(card, toolLabel, titleOf)}
          onOpen={onOpen}
          api={api}
          renderFace={renderFace}
          labelOf={toolLabel}
          titleOf={titleOf}
        />
        <div className="tovrel-chat-turn-caption">
          {ledger.receipts.map((receipt) => {
            const id = receipt.tool.id;
            // A card the person just watched settle stays in view until they fold it.
            const shown = wasLive ? !folded.has(id) : open === `receipt-${id}`;
            const onToggle = wasLive
              ? () => setFolded((before) => (before.has(id) ? new Set([...before].filter((kept) => kept !== id)) : new Set(before).add(id)))
              : () => toggle(`receipt-${id}`);
            return (
              <div key={id}>
                <TurnLine open={shown} onToggle={onToggle} failed={receipt.failed}>
                  <ReceiptText receipt={receipt} />
                </TurnLine>
                {shown && <CardActions call={receipt.tool} />}
              </div>
            );
          })}
          {!live &&
            ledger.changes.map((change) => (
              <div key={change.tool.id}>
                <TurnLine open={open === `change-${change.tool.id}`} onToggle={() => toggle(`change-${change.tool.id}`)}>
                  <ChangeText change={change} />
                </TurnLine>
                {open === `change-${change.tool.id}` && <OpDetail tool={change.tool} />}
              </div>
            ))}
          {caption && (
            <TurnLine open={open === "list"} onToggle={() => toggle("list")}>
              {ledger.words && <SentenceText pieces={sentencePieces(ledger.words)} />}
              {sentence && ledger.also ? " · " : ""}
              {ledger.also}
            </TurnLine>
          )}
          {!live &&
            failures.map((step) => (
              <div key={step.id} className="tovrel-chat-turn-failed">
                {failureSentence(step, toolLabel, titleOf)}
              </div>
            ))}
        </div>
      </div>
      {openCard && (
        <CardSheet
          card={openCard}
          from={fromBox}
          live={live}
          titles={titles}
          onClose={() => setOpen(undefined)}
          renderAssetPreview={renderAssetPreview}
        />
      )}
      {open === "list" && (
        <div className="tovrel-chat-turn-list">
          {live ? (
            <LiveStepList
              tools={considered.filter((step) => !becomesReceipt(step) && !waitsForPerson(step)).map(asListedStep)}
              windowed={false}
              onApprove={onApprove}
              renderAssetPreview={renderAssetPreview}
            />
          ) : (
            (
              [
                ["Changed", ledger.changed],
                ["Read", ledger.read],
                ["Also", ledger.others],
              ] as const
            ).map(
              ([heading, calls]) =>
                calls.length > 0 && (
                  <div key={heading} className="tovrel-chat-turn-group">
                    <div className="tovrel-chat-turn-heading">{heading}</div>
                    {renderToolRuns(calls, turn.children, { onApprove, onReject, renderAssetPreview }, heading)}
                  </div>
                ),
            )
          )}
        </div>
      )}
      {live && (pending.length > 0 || heldPrograms.length > 0) && (
        <div className="tovrel-chat-turn-pending">
          <LiveStepList tools={pending} windowed={false} onApprove={onApprove} renderAssetPreview={renderAssetPreview} />
          {heldPrograms.map((program) => {
            const steps = turn.children.get(program.id) ?? [];
            return (
              <div key={program.id} className="tovrel-chat-tool-actions">
                <button type="button" className="tovrel-chat-tool-approve" onClick={() => void onApprove?.(program.id)}>
                  {approveLabel(program, steps)}
                </button>
                <button type="button" className="tovrel-chat-tool-reject" onClick={() => void onReject?.(program.id)}>
                  {rejectLabel(steps)}
                </button>
              </div>
            );
          })}
        </div>
      )}
    </div>
  );
}
