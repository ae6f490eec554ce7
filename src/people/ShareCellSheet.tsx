import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { errorText } from "../lib/apiFetch";
import { membersApi } from "../lib/api/people";
import { viewsApi } from "../lib/api/scenes";
import type { Cell } from "../lib/types";
import { useEscapeLayer } from "../ui/escapeLayers";
import { ControlGlyph } from "../icons/controlIcons";
import { committedRecipient, joinNames, recipientKey, recipientName, suggestRecipients, toLine, type Recipient } from "./recipients";
import type { Member } from "./roles";

export type ShareCellSheetProps = {
  asset: Cell;
  sceneId: string;
  onClose: () => void;
  onOpenJob: (jobId: string) => void;
  onLinkOn: (url: string) => void;
  onCopyLink?: (cell: Cell) => void;
  onResetLink?: (cell: Cell) => void;
  onUnshareLink?: (cell: Cell) => void;
};

const COPIED_MS = 1_500;
const sendKey = (event: KeyboardEvent) => event.key === "Enter" && (event.metaKey || event.ctrlKey);
const gets = (names: readonly Recipient[]) => (names.length === 1 ? "gets" : "get");

function whoGetsWhat(recipients: readonly Recipient[]): string {
  if (recipients.length === 0) return "Members get it in the app. Anyone else gets it by email and can reply.";
  const members = recipients.filter((each) => each.kind === "member");
  const emails = recipients.filter((each) => each.kind === "email");
  const parts: string[] = [];
  if (members.length) parts.push(`${joinNames(members)} ${gets(members)} it in the app.`);
  if (emails.length)
    parts.push(
      `${joinNames(emails)} ${gets(emails)} it by email, and replies come back into the conversation. Sending turns this cell's link on: anyone they forward it to can open it.`,
    );
  return parts.join(" ");
}

export function ShareCellSheet({ asset, sceneId, onClose, onOpenJob, onLinkOn, onCopyLink, onResetLink, onUnshareLink }: ShareCellSheetProps) {
  useEscapeLayer(true, onClose);
  const [roster, setRoster] = useState<Member[]>([]);
  const [chosen, setChosen] = useState<Recipient[]>([]);
  const [text, setText] = useState("");
  const [highlight, setHighlight] = useState(0);
  const [note, setNote] = useState("");
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sentJob, setSentJob] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const busy = useRef(false);

  useEffect(() => {
    let live = true;
    membersApi.roster(sceneId).then(
      (answer) => live && setRoster(Array.isArray(answer) ? (answer as Member[]) : []),
      () => live && setRoster([]),
    );
    return () => {
      live = false;
    };
  }, [sceneId]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const suggestions = suggestRecipients(roster, text, chosen);
  const highlighted = suggestions[Math.min(highlight, suggestions.length - 1)] ?? null;

  function commit(): boolean {
    if (!text.trim()) return false;
    const next = committedRecipient(text, highlighted, chosen);
    if (!next || chosen.some((each) => recipientKey(each) === recipientKey(next))) return false;
    setChosen((now) => [...now, next]);
    setText("");
    setHighlight(0);
    return true;
  }

  async function sendNow() {
    if (chosen.length === 0 || busy.current) return;
    busy.current = true;
    setSending(true);
    setError(null);
    const trimmed = note.trim();
    try {
      const answer = (await viewsApi.sendCell(asset.id, { to: toLine(chosen), ...(trimmed ? { note: trimmed } : {}), scene_id: sceneId })) as {
        job_id?: string;
        share_url?: string;
      };
      if (answer?.share_url) onLinkOn(answer.share_url);
      setSentJob(answer?.job_id ?? "");
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      busy.current = false;
      setSending(false);
    }
  }

  function onFieldKey(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      if (suggestions.length === 0) return;
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((now) => Math.max(0, Math.min(suggestions.length - 1, now + step)));
      return;
    }
    if (!text.trim()) {
      if (sendKey(event)) {
        event.preventDefault();
        void sendNow();
      } else if (event.key === "Backspace" && chosen.length > 0) {
        event.preventDefault();
        setChosen((now) => now.slice(0, -1));
      }
      return;
    }
    if (event.key === "Enter" || event.key === "," || event.key === "Tab") {
      const added = commit();
      if (event.key !== "Tab" || added) event.preventDefault();
    }
  }

  const title = `Share “${asset.name}”`;
  const linkOn = asset.link_shared === true;
  return (
    <>
      <div className="share-cell-backdrop" onClick={onClose} />
      <section className="share-cell-sheet" role="dialog" aria-modal="true" aria-label={`Share ${asset.name}`}>
        <h2>{title}</h2>
        {sentJob === null ? (
          <>
            <label className="share-to" onMouseDown={(event) => event.target !== input.current && (event.preventDefault(), input.current?.focus())}>
              <span className="share-to-label">To</span>
              {chosen.map((each) => (
                <span key={recipientKey(each)} className={`share-chip is-${each.kind}`}>
                  {recipientName(each)}
                  <button type="button" aria-label="Remove" onClick={() => setChosen((now) => now.filter((other) => recipientKey(other) !== recipientKey(each)))}>
                    <ControlGlyph name="close" size={12} />
                  </button>
                </span>
              ))}
              <input
                ref={input}
                autoFocus
                value={text}
                aria-label="To"
                placeholder={chosen.length === 0 ? "Name, @handle or email" : undefined}
                onChange={(event) => {
                  setText(event.target.value);
                  setHighlight(0);
                }}
                onKeyDown={onFieldKey}
                onBlur={() => commit()}
              />
            </label>
            {text.trim() && suggestions.length > 0 ? (
              <ul className="share-suggestions" role="listbox" aria-label="Suggestions">
                {suggestions.map((each, at) => (
                  <li
                    key={recipientKey(each)}
                    role="option"
                    aria-selected={each === highlighted}
                    onMouseDown={(event) => {
                      event.preventDefault();
                      setChosen((now) => [...now, each]);
                      setText("");
                      setHighlight(0);
                    }}
                    onMouseEnter={() => setHighlight(at)}
                  >
                    {recipientName(each)} <span className="muted">@{each.kind === "member" ? each.handle : ""}</span>
                  </li>
                ))}
              </ul>
            ) : null}
            <textarea
              rows={2}
              value={note}
              aria-label="Note"
              placeholder="Add a note (optional)"
              onChange={(event) => setNote(event.target.value)}
              onKeyDown={(event) => {
                if (!sendKey(event)) return;
                event.preventDefault();
                void sendNow();
              }}
            />
            <p className="share-who">{whoGetsWhat(chosen)}</p>
            {error ? (
              <p className="share-error" role="alert">
                {error}
              </p>
            ) : null}
            <div className="share-actions">
              <button type="button" onClick={onClose}>
                Cancel
              </button>
              <button type="button" className="primary" disabled={chosen.length === 0 || sending} onClick={() => void sendNow()}>
                {sending ? "Sending…" : "Send"}
              </button>
            </div>
          </>
        ) : (
          <div className="share-sent">
            <p>Sent to {joinNames(chosen)}.</p>
            <button
              type="button"
              onClick={() => {
                onOpenJob(sentJob);
                onClose();
              }}
            >
              Open the conversation
            </button>
          </div>
        )}
        {onCopyLink ? (
          <div className="share-link-line">
            <span className="share-link-title">Link</span>
            <span className="muted">{linkOn ? "On: anyone with the link can open it." : "Off: only people in this scene can open it."}</span>
            <button
              type="button"
              onClick={() => {
                setCopied(true);
                onCopyLink(asset);
              }}
            >
              {copied ? "Copied" : "Copy link"}
            </button>
            {linkOn && onResetLink ? (
              <button type="button" onClick={() => onResetLink(asset)}>
                Reset
              </button>
            ) : null}
            {linkOn && onUnshareLink ? (
              <button type="button" onClick={() => onUnshareLink(asset)}>
                Turn off
              </button>
            ) : null}
          </div>
        ) : null}
      </section>
    </>
  );
}
