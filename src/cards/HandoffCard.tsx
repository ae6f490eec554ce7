// A message the agent drafted for a person to send from their own phone or app, then the
// recipient's reply that the person brings back to the agent.
import { useEffect, useRef, useState, type ClipboardEvent } from "react";
import { LineGlyph } from "../icons/inlineIcons";
import type { ToolCall } from "../conversationModel/records";
import { ControlGlyph } from "../icons/controlIcons";
import type { CardActionSet, LiveCardProps, UploadedFile, UploadFunction } from "../conversationModel/cardKinds";
import { AutoGrowTextarea, CardHead, RecipientLine } from "./CardParts";
import { cardOf } from "../conversationModel/cardRecord";
import {
  handoffApp,
  handoffDraft,
  handoffOutcome,
  handoffPhase,
  handoffRecipient,
  handoffSender,
  othersToAct,
  sentText,
} from "./handoff";
import { canShare, copyText, fillLinkTemplate, launchLink, shareText } from "./links";

const COPY_ANSWER_DELAY_MS = 700;
const COPIED_MARK_MS = 1_200;

function CheckGlyph() {
  return (
    <LineGlyph size={12} stroke={2.4}>
      <path d="m5 12 5 5L20 7" />
    </LineGlyph>
  );
}

/**
 * One answer per card. A copy answers a moment later; the pending answer is dropped when the person
 * declines meanwhile, and kept when the card goes away, so the agent still learns it was sent.
 */
function useOneAnswer(call: ToolCall, actions: CardActionSet) {
  const state = useRef<"open" | "pending" | "closed">("open");
  const [closed, setClosed] = useState(false);
  const close = () => {
    state.current = "closed";
    setClosed(true);
  };
  return {
    closed,
    answer(value: unknown): void {
      if (state.current === "closed") return;
      close();
      actions.answer?.(call.id, value);
    },
    answerLater(value: unknown, ms: number): void {
      if (state.current !== "open") return;
      state.current = "pending";
      setTimeout(() => {
        if (state.current !== "pending") return;
        state.current = "closed";
        actions.answer?.(call.id, value);
      }, ms);
    },
    decline(): void {
      if (state.current === "closed") return;
      close();
      actions.reject?.(call.id);
    },
  };
}

export function HandoffCard({ call, actions, upload }: LiveCardProps) {
  const phase = handoffPhase(call);
  if (phase === "done") return <HandoffDoneCard call={call} />;
  if (phase === "reply") return <HandoffReplyCard call={call} actions={actions} upload={upload} />;
  if (othersToAct(call) || !actions.answer || call.status !== "suspended") return <HandoffWaitingCard call={call} />;
  return <HandoffSendCard call={call} actions={actions} />;
}

function MessageToLine({ to, sender }: { to: string; sender: string }) {
  return (
    <span>
      {"Message to "}
      <b>{to}</b>
      {sender && ` · ${sender} sends it`}
    </span>
  );
}

export function HandoffSendCard({ call, actions }: { call: ToolCall; actions: CardActionSet }) {
  const card = cardOf(call);
  const draft = handoffDraft(call);
  const via = handoffApp(call);
  const [text, setText] = useState(draft);
  const [copied, setCopied] = useState(false);
  const [more, setMore] = useState(false);
  const one = useOneAnswer(call, actions);
  const input = call.input ?? {};

  function copy() {
    copyText(text).catch(() => undefined);
    setCopied(true);
    one.answerLater({ sent: text }, COPY_ANSWER_DELAY_MS);
  }

  function openApp(url: string) {
    const link = fillLinkTemplate(url, input, text);
    if (!link) return;
    copyText(text).catch(() => undefined);
    // An app that could not be reached has not sent anything.
    if (launchLink(link, { fromTemplate: true })) one.answer({ sent: text });
  }

  async function share() {
    if (await shareText(text)) one.answer({ sent: text });
  }

  const others = (card.apps ?? []).filter((app) => app !== via);
  return (
    <div className="tovrel-chat-draft is-sheet tovrel-chat-handoff">
      <CardHead chip="To send" meta={via ? `via ${via.label}` : undefined} />
      <div className="tovrel-chat-handoff-line">
        <MessageToLine to={handoffRecipient(call)} sender={handoffSender(call)} />
        {text !== draft ? (
          <span className="tovrel-chat-draft-note">
            {"Edited · "}
            <button type="button" onClick={() => setText(draft)}>
              Undo
            </button>
          </span>
        ) : (
          <span className="tovrel-chat-draft-note">Tap to edit</span>
        )}
      </div>
      <AutoGrowTextarea className="tovrel-chat-draft-text" aria-label="Message" value={text} onChange={(event) => setText(event.target.value)} />
      <fieldset className="contents" disabled={one.closed}>
        <div className="tovrel-chat-draft-foot">
          <button type="button" className="tovrel-chat-handoff-more" aria-label="More" title="More" aria-expanded={more} onClick={() => setMore(!more)}>
            ⋯
          </button>
          <button type="button" className={via ? "tovrel-chat-tool-reject" : "tovrel-chat-tool-approve"} onClick={copy}>
            {copied ? (
              <>
                <CheckGlyph /> Copied
              </>
            ) : (
              "Copy"
            )}
          </button>
          {via && (
            <button type="button" className="tovrel-chat-tool-approve" onClick={() => openApp(via.url)}>
              {via.label}
              <LineGlyph size={12} stroke={2}>
                <path d="M7 17 17 7M8 7h9v9" />
              </LineGlyph>
            </button>
          )}
        </div>
        {more && (
          <div className="tovrel-chat-handoff-more-row">
            {others.map((app) => (
              <button key={app.id} type="button" onClick={() => openApp(app.url)}>
                {app.label}
              </button>
            ))}
            {canShare() && (
              <button type="button" onClick={() => void share()}>
                Share…
              </button>
            )}
            {card.waitsForReply && (
              <button type="button" onClick={() => one.answer({ sent: text, reply: null })}>
                Sent, no reply needed
              </button>
            )}
            {actions.reject && (
              <button type="button" onClick={() => one.decline()}>
                Don't send
              </button>
            )}
          </div>
        )}
      </fieldset>
    </div>
  );
}

export function HandoffReplyCard({ call, actions, upload }: { call: ToolCall; actions: CardActionSet; upload?: UploadFunction }) {
  const via = handoffApp(call);
  const to = handoffRecipient(call);
  const sent = sentText(call);
  const canAnswer = Boolean(actions.answer) && !othersToAct(call);
  const [pasting, setPasting] = useState(false);
  const [copied, setCopied] = useState(false);
  const one = useOneAnswer(call, actions);
  const active = pasting && canAnswer;

  function copyAgain() {
    copyText(sent).catch(() => undefined);
    setCopied(true);
    setTimeout(() => setCopied(false), COPIED_MARK_MS);
  }

  return (
    <div className="tovrel-chat-draft is-sheet tovrel-chat-handoff">
      <CardHead chip="Sent" tone="done" meta={via?.label} />
      <RecipientLine to={to} edited={sent.trim() !== handoffDraft(call)} />
      <div className={`tovrel-chat-handoff-sent${active ? " is-one-line" : ""}`}>{sent}</div>
      {active ? (
        <ReplyPaste
          to={to}
          upload={upload}
          disabled={one.closed}
          onCancel={() => setPasting(false)}
          onSend={(answer) => {
            setPasting(false);
            one.answer(answer);
          }}
        />
      ) : (
        <>
          <hr className="tovrel-chat-handoff-divider" />
          <div className="tovrel-chat-draft-pulse">
            {"Waiting for "}
            {to}
            {"'s reply"}
          </div>
          <fieldset className="contents" disabled={one.closed}>
            <div className="tovrel-chat-draft-foot">
              <button type="button" aria-label="Copy again" title="Copy again" onClick={copyAgain}>
                {copied ? <CheckGlyph /> : <ControlGlyph name="copy" size={12} />}
              </button>
              {canAnswer && (
                <>
                  <button type="button" className="tovrel-chat-tool-reject" onClick={() => one.answer({ reply: null })}>
                    No reply needed
                  </button>
                  <button type="button" className="tovrel-chat-tool-approve" onClick={() => setPasting(true)}>
                    Paste reply
                  </button>
                </>
              )}
            </div>
          </fieldset>
        </>
      )}
    </div>
  );
}

type Shot = { key: number; local: string; file: File; state: "loading" | "done" | "failed"; uploaded?: UploadedFile };

export function ReplyPaste({
  to,
  upload,
  disabled = false,
  onCancel,
  onSend,
}: {
  to: string;
  upload?: UploadFunction;
  disabled?: boolean;
  onCancel: () => void;
  onSend: (answer: { reply: string; files: UploadedFile[] }) => void;
}) {
  const [text, setText] = useState("");
  const [shots, setShots] = useState<Shot[]>([]);
  const counter = useRef(0);
  const locals = useRef<string[]>([]);
  const chooser = useRef<HTMLInputElement>(null);

  // The pictures' local addresses hold the files in memory until they are released.
  useEffect(() => () => locals.current.forEach((url) => URL.revokeObjectURL(url)), []);

  function add(files: File[]) {
    if (!upload) return;
    for (const file of files.filter((each) => each.type.startsWith("image/"))) {
      const key = ++counter.current;
      const local = URL.createObjectURL(file);
      locals.current.push(local);
      setShots((now) => [...now, { key, local, file, state: "loading" }]);
      const settle = (patch: Partial<Shot>) => setShots((now) => now.map((shot) => (shot.key === key ? { ...shot, ...patch } : shot)));
      upload(file).then(
        (result) => settle({ state: "done", uploaded: { ...result, ...(result.mimeType ? {} : file.type ? { mimeType: file.type } : {}) } }),
        () => settle({ state: "failed" }),
      );
    }
  }

  function onPaste(event: ClipboardEvent<HTMLTextAreaElement>) {
    if (!upload) return;
    const images = Array.from(event.clipboardData.files).filter((file) => file.type.startsWith("image/"));
    if (images.length === 0) return;
    event.preventDefault();
    add(images);
  }

  const uploaded = shots.flatMap((shot) => (shot.state === "done" && shot.uploaded ? [shot.uploaded] : []));
  const busy = shots.some((shot) => shot.state === "loading");
  const ready = !busy && (text.trim() !== "" || uploaded.length > 0) && !disabled;
  return (
    <div className="tovrel-chat-handoff-paste">
      <div className="tovrel-chat-handoff-paste-label">
        {to}
        {"'s reply"}
      </div>
      <AutoGrowTextarea
        autoFocus
        className="tovrel-chat-draft-text"
        aria-label={`${to}'s reply`}
        placeholder={upload ? "Paste what they said, or a screenshot" : "Paste what they said"}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onPaste={onPaste}
      />
      {shots.length > 0 && (
        <div className="tovrel-chat-handoff-shots">
          {shots.map((shot) => (
            <img key={shot.key} src={shot.local} alt={shot.file.name} className={`is-${shot.state}`} data-state={shot.state} />
          ))}
        </div>
      )}
      {upload && (
        <>
          <button type="button" onClick={() => chooser.current?.click()}>
            Add a screenshot
          </button>
          <input
            ref={chooser}
            type="file"
            accept="image/*"
            multiple
            hidden
            aria-label="Screenshots"
            onChange={(event) => {
              add(Array.from(event.target.files ?? []));
              event.target.value = "";
            }}
          />
        </>
      )}
      <div className="tovrel-chat-draft-foot">
        <button type="button" className="tovrel-chat-tool-reject" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="tovrel-chat-tool-approve" disabled={!ready} onClick={() => onSend({ reply: text.trim(), files: uploaded })}>
          Send to agent
        </button>
      </div>
    </div>
  );
}

export function HandoffDoneCard({ call }: { call: ToolCall }) {
  const outcome = handoffOutcome(call);
  const to = handoffRecipient(call);
  return (
    <div className="tovrel-chat-draft is-settled tovrel-chat-handoff">
      <CardHead chip={outcome.chip} tone={outcome.tone} />
      <RecipientLine to={to} edited={outcome.edited} />
      <div className="tovrel-chat-draft-row">
        <span className="tovrel-chat-draft-row-label">{outcome.sent ? "Sent" : "Draft"}</span>{" "}
        <span className="tovrel-chat-handoff-sent is-one-line">{outcome.text}</span>
      </div>
      {outcome.replied && (
        <div className="tovrel-chat-draft-row tovrel-chat-handoff-reply">
          <span className="tovrel-chat-draft-row-label">{`${to} replied`}</span>
          {outcome.files.map((file) => (
            <img key={file.url} src={file.url} alt={file.name ?? ""} className="tovrel-chat-handoff-picture" />
          ))}
          {outcome.reply && <div>{outcome.reply}</div>}
        </div>
      )}
    </div>
  );
}

export function HandoffWaitingCard({ call }: { call: ToolCall }) {
  const via = handoffApp(call);
  const names = (call.waitingOn?.who ?? []).join(", ");
  return (
    <div className="tovrel-chat-draft is-sheet is-held tovrel-chat-handoff">
      <CardHead chip="To send" meta={via ? `via ${via.label}` : undefined} />
      <MessageToLine to={handoffRecipient(call)} sender={names} />
      <div className="tovrel-chat-draft-block is-full">{handoffDraft(call)}</div>
      {names && (
        <>
          <hr className="tovrel-chat-handoff-divider" />
          <div className="tovrel-chat-draft-pulse">{`Waiting on ${names} to send it`}</div>
        </>
      )}
    </div>
  );
}
