// An agent's questions, one at a time, answered all at once; afterwards the answers given.
import { useState, type KeyboardEvent } from "react";
import type { Approve } from "../conversationModel/contexts";
import { ChatMarkdown } from "./ChatMarkdown";
import type { ToolCall } from "../conversationModel/records";
import { ControlGlyph } from "../icons/controlIcons";
import { answerKeys, buildAnswers, optionBadge, outputAnswers, readQuestions, type Answers, type Question } from "./questions";

export function QuestionCard({ call, onApprove }: { call: ToolCall; onApprove?: Approve }) {
  const questions = readQuestions(call.input);
  const [sent, setSent] = useState<Answers>();
  // The draft lives here rather than in the active view: a refused answer puts the call back to
  // suspended, and the person should find their picks where they left them.
  const [draft, setDraft] = useState<Draft>(() => ({ index: 0, picks: questions.map(() => []), typed: questions.map(() => "") }));
  // A call that went on and came back suspended was refused: it asks again.
  const [status, setStatus] = useState(call.status);
  if (status !== call.status) {
    setStatus(call.status);
    if (call.status === "suspended") setSent(undefined);
  }
  if (questions.length === 0) return null;
  if (call.status !== "suspended" || sent) {
    return <SettledQuestions questions={questions} answers={outputAnswers(call.output) ?? sent} status={call.status} />;
  }
  if (call.waitingOn && call.waitingOn.you === false) {
    return <SettledQuestions questions={questions} status={call.status} waiting={call.waitingOn.who ?? []} />;
  }
  return <ActiveQuestions call={call} questions={questions} onApprove={onApprove} onSent={setSent} draft={draft} onDraft={setDraft} />;
}

type Draft = { index: number; picks: string[][]; typed: string[] };
type ActiveProps = {
  call: ToolCall;
  questions: Question[];
  onApprove?: Approve;
  onSent: (answers: Answers | undefined) => void;
  draft: Draft;
  onDraft: (update: (draft: Draft) => Draft) => void;
};

function ActiveQuestions({ call, questions, onApprove, onSent, draft, onDraft }: ActiveProps) {
  const { index, picks, typed } = draft;
  const setIndex = (next: number) => onDraft((old) => ({ ...old, index: next }));
  const setPicks = (next: string[][]) => onDraft((old) => ({ ...old, picks: next }));
  const setTyped = (next: string[]) => onDraft((old) => ({ ...old, typed: next }));
  const [sending, setSending] = useState(false);
  const question = questions[index];
  const last = index === questions.length - 1;
  const ownPicks = picks[index] ?? [];
  const ownText = typed[index] ?? "";
  const chosen = ownPicks.length > 0 || ownText.trim() !== "";

  const setAt = <T,>(list: T[], value: T) => list.map((item, at) => (at === index ? value : item));

  async function goOn(nextPicks: string[][], nextTyped: string[]) {
    if (!last) {
      setIndex(index + 1);
      return;
    }
    const answers = buildAnswers(questions, nextPicks, nextTyped);
    setSending(true);
    // Shown while the answer is on its way, before the call's output carries it.
    onSent(answers);
    try {
      await onApprove?.(call.id, { result: { answers } });
    } catch {
      // The conversation reports the failure; the picks stay for another try.
      onSent(undefined);
    } finally {
      setSending(false);
    }
  }

  function pick(label: string) {
    if (sending) return;
    if (question.multiSelect) {
      const next = ownPicks.includes(label) ? ownPicks.filter((item) => item !== label) : [...ownPicks, label];
      setPicks(setAt(picks, next));
      return;
    }
    const nextPicks = setAt(picks, [label]);
    const nextTyped = setAt(typed, "");
    setPicks(nextPicks);
    setTyped(nextTyped);
    void goOn(nextPicks, nextTyped);
  }

  function type(text: string) {
    setTyped(setAt(typed, text));
    if (!question.multiSelect && text.trim() !== "") setPicks(setAt(picks, []));
  }

  function submit() {
    if (sending) return;
    if (question.multiSelect) {
      if (chosen) void goOn(picks, typed);
      return;
    }
    if (ownText.trim() === "") return;
    const nextPicks = setAt(picks, []);
    setPicks(nextPicks);
    void goOn(nextPicks, typed);
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    submit();
  }

  const hasOptions = question.options.length > 0;
  return (
    <div className="tovrel-chat-ask" data-tool={call.name} aria-busy={sending || undefined}>
      <div className="tovrel-chat-ask-head">
        <div className="tovrel-chat-ask-question">
          <ChatMarkdown text={question.question} />
        </div>
        {questions.length > 1 && (
          <span className="tovrel-chat-ask-count">
            {index + 1}/{questions.length}
          </span>
        )}
      </div>
      {question.options.map((option, at) => {
        const picked = ownPicks.includes(option.label);
        return (
          <button
            key={`${at} ${option.label}`}
            type="button"
            className={`tovrel-chat-ask-option${picked ? " is-picked" : ""}`}
            aria-pressed={picked}
            onClick={() => pick(option.label)}
          >
            <span className="tovrel-chat-ask-badge">{question.multiSelect && picked ? "✓" : optionBadge(at)}</span>
            <span className="tovrel-chat-ask-label">{option.label}</span>
            {option.description && <span className="tovrel-chat-ask-description">{option.description}</span>}
          </button>
        );
      })}
      <div className="tovrel-chat-ask-typing">
        <span className="tovrel-chat-ask-badge" />
        <input
          key={index}
          type="text"
          value={ownText}
          placeholder={hasOptions ? "Something else" : "Type your answer"}
          enterKeyHint="send"
          autoFocus={!hasOptions}
          onChange={(event) => type(event.target.value)}
          onKeyDown={onKeyDown}
        />
        {!question.multiSelect && ownText.trim() !== "" && (
          <button type="button" className="tovrel-chat-ask-send" aria-label="Send" onClick={submit}>
            <ControlGlyph name="arrowUp" />
          </button>
        )}
      </div>
      {(question.multiSelect || index > 0) && (
        <div className="tovrel-chat-ask-foot">
          {index > 0 && (
            <button type="button" className="tovrel-chat-ask-back" onClick={() => setIndex(index - 1)}>
              Back
            </button>
          )}
          {question.multiSelect && (
            <button type="button" className="tovrel-chat-ask-next" disabled={!chosen || sending} onClick={submit}>
              {sending ? "Sending…" : last ? "Done" : "Next"}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

type SettledProps = { questions: Question[]; answers?: Answers; status: string; waiting?: string[] };

export function SettledQuestions({ questions, answers, status, waiting }: SettledProps) {
  const dismissed = status === "rejected" || status === "failed";
  const keys = answerKeys(questions);
  const note = dismissed ? "Dismissed" : waiting && waiting.length > 0 ? `Waiting on ${waiting.join(", ")}` : "No answer";
  return (
    <div className="tovrel-chat-ask is-settled" data-status={status}>
      {questions.map((question, at) => {
        const value = answers?.[keys[at]];
        const given = value === undefined ? [] : Array.isArray(value) ? value : [value];
        return (
          <div key={keys[at]} className="tovrel-chat-ask-settled">
            <div className="tovrel-chat-ask-question">
              <ChatMarkdown text={question.question} />
            </div>
            {!dismissed && given.length > 0 ? (
              given.map((answer, row) => {
                const option = question.options.findIndex((item) => item.label === answer);
                return (
                  <div key={`${row} ${String(answer)}`} className="tovrel-chat-ask-answer">
                    <span className="tovrel-chat-ask-badge">{option >= 0 ? optionBadge(option) : ""}</span>
                    <span className="tovrel-chat-ask-label">{String(answer)}</span>
                  </div>
                );
              })
            ) : (
              <div className="tovrel-chat-ask-note">{note}</div>
            )}
          </div>
        );
      })}
    </div>
  );
}
