// What a plan that waits for people or time still has ahead, under the plan's call; the line that
// records a plan once it ended; and the picker that moves a clock wait or a queued message.
import { useEffect, useState, type ReactNode } from "react";
import type { ToolFormats } from "../conversationModel/cardRecord";
import { HtmlMessageFrame } from "../cards/HtmlMessageFrame";
import { htmlProseField, showPlaceholders } from "../conversationModel/prose";
import { ControlGlyph } from "../icons/controlIcons";
import { distinctFaces, doneSummary, pickedTime, quickTimes, stepColor, stepGlyph } from "../conversationModel/comingUp";
import type { PlanControls } from "../conversationModel/contexts";
import { clockTime, interpretPlan, isYourTurn, personFromAddress, quoteText, type PlanStep } from "../conversationModel/planModel";
import type { ToolCall } from "../conversationModel/records";

/** The time now, redrawn at the given interval while the component lives. */
export function useNow(intervalMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), intervalMs);
    return () => clearInterval(timer);
  }, [intervalMs]);
  return now;
}

export type ComingUpRender = {
  steps: () => ReactNode;
  planned: (params: Record<string, unknown>, formats?: ToolFormats) => ReactNode;
  held: (call: ToolCall, formats?: ToolFormats) => ReactNode;
  secret: (call: ToolCall) => ReactNode;
  question: (call: ToolCall) => ReactNode;
};

type AvatarStep = Pick<PlanStep, "kind" | "who" | "params" | "state">;

export function StepAvatar({ step, small = false, done = false }: { step: AvatarStep; small?: boolean; done?: boolean }) {
  const classes = ["tovrel-chat-cu-av"];
  if (done) classes.push("tovrel-chat-cu-av-done");
  else if (isYourTurn(step as PlanStep)) classes.push("tovrel-chat-cu-av-you");
  else if (step.state === "now") classes.push("tovrel-chat-cu-av-live");
  if (!done && step.state === "next") classes.push("tovrel-chat-cu-av-fut");
  if (small) classes.push("tovrel-chat-cu-av-xs");
  return (
    <span className={classes.join(" ")} style={{ background: stepColor(step.who ?? step.kind) }} aria-hidden="true">
      {stepGlyph(step)}
    </span>
  );
}

export function StepFaces({ steps }: { steps: readonly PlanStep[] }) {
  return (
    <span className="tovrel-chat-cu-faces">
      {distinctFaces(steps).map((step) => (
        <StepAvatar key={step.key} step={step} small done />
      ))}
    </span>
  );
}

export type ComingUpPanelProps = { nodes: unknown; liveSteps: readonly ToolCall[]; title: string; render: ComingUpRender; actions?: PlanControls | null };

export function ComingUpPanel({ nodes, liveSteps, title, render, actions, planId }: ComingUpPanelProps & { planId?: string }) {
  const now = useNow(30_000);
  const [open, setOpen] = useState(false);
  const view = interpretPlan(nodes, liveSteps, { settled: false, now });
  const cancel = actions?.cancel;
  return (
    <div className="tovrel-chat-cu">
      {view.done.length > 0 && (
        <>
          <button type="button" className="tovrel-chat-cu-done" aria-expanded={open} onClick={() => setOpen((was) => !was)}>
            <StepFaces steps={view.done} />
            <span>{doneSummary(view.done)}</span>
            <span aria-hidden="true">{open ? "⌄" : "›"}</span>
          </button>
          {open && <div className="tovrel-chat-cu-all">{render.steps()}</div>}
        </>
      )}
      <div className="tovrel-chat-cu-head">
        <span>{title ? `Coming up · ${title}` : "Coming up"}</span>
        {cancel && planId && (
          <button type="button" className="tovrel-chat-cu-cancel" title="Cancel this plan: nothing more of it runs" aria-label="Cancel this plan" onClick={() => cancel(planId)}>
            <ControlGlyph name="close" size={12} />
          </button>
        )}
      </div>
      {view.groups.map((group) => (
        <div key={group.key} className="tovrel-chat-cu-group">
          <div className={`tovrel-chat-cu-dh tovrel-chat-cu-dh-${group.tone}`}>{group.label}</div>
          {group.steps.map((step) => (
            <ComingUpStep key={step.key} step={step} render={render} actions={actions} now={now} />
          ))}
        </div>
      ))}
      {view.gone.map((step) => (
        <div key={step.key} className="tovrel-chat-cu-gone">
          <s>{step.title}</s>
          {step.why && ` · ${step.why}`}
        </div>
      ))}
    </div>
  );
}

const ERROR_LINE = 120;

function errorLine(error: string): string {
  const line = error.split("\n")[0] ?? "";
  return line.length > ERROR_LINE ? `${line.slice(0, ERROR_LINE - 1)}…` : line;
}

const bodyText = (params: Record<string, unknown>): string | undefined =>
  typeof params.body === "string" ? params.body : typeof params.text === "string" ? params.text : undefined;

export function ComingUpStep({ step, render, actions, now }: { step: PlanStep; render: ComingUpRender; actions?: PlanControls | null; now: number }) {
  const [plannedOpen, setPlannedOpen] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const call = step.call;
  const formats = step.formats as ToolFormats | undefined;
  const movable = step.kind === "wait" && step.params.on === "clock" && step.state === "now" && call?.status === "suspended" && Boolean(actions?.now || actions?.move);
  const yours = isYourTurn(step);
  const tone = yours ? "you" : step.state === "now" || step.state === "failed" ? "live" : undefined;
  const hasParams = Object.keys(step.params).length > 0;
  const opens = step.state === "next" && hasParams;
  const mail = step.kind === "send" && (htmlProseField(step.params, formats ?? {}) !== undefined || bodyText(step.params) !== undefined);
  const shownQuote = step.quote && step.kind !== "secret" && !(step.kind === "ask" && step.state === "now" && call) ? step.quote : undefined;
  const when = step.when ?? (yours ? "now" : step.state === "failed" ? "failed" : "");

  return (
    <div className={`tovrel-chat-cu-it${tone ? ` tovrel-chat-cu-it-${tone}` : ""}`} data-state={step.state}>
      <StepAvatar step={step} />
      <div className="tovrel-chat-cu-body">
        {opens ? (
          <button type="button" className="tovrel-chat-cu-title" aria-expanded={plannedOpen} onClick={() => setPlannedOpen((was) => !was)}>
            {step.title}
          </button>
        ) : (
          <div className="tovrel-chat-cu-title">{step.title}</div>
        )}
        {step.detail && <div className="tovrel-chat-cu-detail">{step.detail}</div>}
        {shownQuote && <div className="tovrel-chat-cu-quote">{`“${shownQuote}”`}</div>}
        {step.state === "failed" && call?.error && <div className="tovrel-chat-cu-error">{errorLine(call.error)}</div>}
        {plannedOpen && opens && (mail ? <PlannedMailPreview step={step} /> : render.planned(step.params, formats))}
        {step.state === "held" && call && (step.kind === "secret" ? render.secret(call) : render.held(call, formats))}
        {step.kind === "ask" && step.state === "now" && call && render.question(call)}
        {pickerOpen && call && (
          <TimePicker
            now={now}
            onNow={
              actions?.now
                ? () => {
                    setPickerOpen(false);
                    actions.now!(call.id);
                  }
                : undefined
            }
            onPick={
              actions?.move
                ? (at) => {
                    setPickerOpen(false);
                    actions.move!(call.id, at);
                  }
                : undefined
            }
          />
        )}
      </div>
      {movable ? (
        <button
          type="button"
          className={`tovrel-chat-cu-tm${tone ? ` tovrel-chat-cu-tm-${tone}` : ""}`}
          title="Now, or another time"
          aria-expanded={pickerOpen}
          onClick={() => setPickerOpen((was) => !was)}
        >
          {`${step.when ?? "waiting"} ▾`}
        </button>
      ) : (
        when && <span className={`tovrel-chat-cu-tm${tone ? ` tovrel-chat-cu-tm-${tone}` : ""}`}>{when}</span>
      )}
    </div>
  );
}

function PlannedMailPreview({ step }: { step: PlanStep }) {
  const formats = (step.formats ?? {}) as ToolFormats;
  const html = htmlProseField(step.params, formats);
  const who = step.who ?? "";
  const cc = typeof step.params.cc === "string" && step.params.cc.trim() ? step.params.cc : "";
  const subject = quoteText(step.params.subject);
  const body = bodyText(step.params);
  return (
    <div className="tovrel-chat-cu-mail">
      <div className="tovrel-chat-cu-mail-to">
        <StepAvatar step={step} small done /> {personFromAddress(who)}
        {who.includes("@") && ` · ${who}`}
        {cc && ` · cc ${cc}`}
      </div>
      {subject && <div className="tovrel-chat-cu-mail-subject">{subject}</div>}
      {html ? (
        <HtmlMessageFrame html={showPlaceholders(html.text)} />
      ) : (
        body !== undefined && <div className="tovrel-chat-cu-mail-body">{showPlaceholders(body)}</div>
      )}
      {step.when && <div className="tovrel-chat-cu-mail-when">{`goes out at ${step.when}`}</div>}
    </div>
  );
}

export function TimePicker({ now, onPick, onNow }: { now: number; onPick?: (at: string) => void; onNow?: () => void }) {
  const [local, setLocal] = useState("");
  const picked = pickedTime(local, now);
  return (
    <div className="tovrel-chat-cu-picker">
      {onNow && (
        <button type="button" onClick={onNow}>
          Now
        </button>
      )}
      {onPick && (
        <>
          {quickTimes(now).map((time) => (
            <button key={time.value} type="button" onClick={() => onPick(time.value)}>
              {time.label}
            </button>
          ))}
          <input type="datetime-local" aria-label="Another time" value={local} onChange={(event) => setLocal(event.target.value)} />
          {picked && (
            <button type="button" onClick={() => onPick(picked)}>
              Set
            </button>
          )}
        </>
      )}
    </div>
  );
}

export type PlanRanLineProps = { nodes: unknown; steps: readonly ToolCall[]; title?: string; endedAt: string; failed: boolean };

export function PlanRanLine({ nodes, steps, title, endedAt, failed }: PlanRanLineProps) {
  const now = useNow(60_000);
  const done = interpretPlan(nodes, steps, { settled: true, now }).done.filter((step) => step.kind !== "wait");
  const ended = Date.parse(endedAt);
  const words = [failed ? "Plan stopped" : "Plan ran", title, done.length > 0 ? doneSummary(done) : ""].filter(Boolean).join(" · ");
  return (
    <div className={failed ? "tovrel-chat-plan-ran is-failed" : "tovrel-chat-plan-ran"}>
      {done.length > 0 && <StepFaces steps={done} />}
      <span className="tovrel-chat-plan-ran-text">{words}</span>
      {!Number.isNaN(ended) && <span className="tovrel-chat-plan-ran-at">{clockTime(ended)}</span>}
    </div>
  );
}
