// The simple composer under a conversation. Its unsent text is kept per conversation, so a reload
// or a switch to another conversation and back loses nothing.
import { useLayoutEffect, useRef, useState, type CSSProperties, type KeyboardEvent } from "react";

const DRAFT_PREFIX = "tovrel.chat.composer.draft.";

function readDraft(key: string | null | undefined): string {
  if (!key) return "";
  try {
    return localStorage.getItem(DRAFT_PREFIX + key) ?? "";
  } catch {
    return "";
  }
}

function writeDraft(key: string | null | undefined, text: string): void {
  if (!key) return;
  try {
    if (text) localStorage.setItem(DRAFT_PREFIX + key, text);
    else localStorage.removeItem(DRAFT_PREFIX + key);
  } catch {
    // A full or blocked storage only costs the draft.
  }
}

export type ChatComposerProps = {
  isStreaming: boolean;
  onSend: (text: string) => unknown;
  placeholder?: string;
  style?: CSSProperties;
  draftKey?: string | null;
};

export function ChatComposer({ isStreaming, onSend, placeholder, style, draftKey }: ChatComposerProps) {
  const [loaded, setLoaded] = useState({ key: draftKey, text: readDraft(draftKey) });
  const [pending, setPending] = useState(false);
  const box = useRef<HTMLTextAreaElement>(null);
  const latest = useRef(loaded);

  let { text } = loaded;
  if (loaded.key !== draftKey) {
    // Another conversation: its own draft replaces the text.
    const next = { key: draftKey, text: readDraft(draftKey) };
    setLoaded(next);
    text = next.text;
  }
  latest.current = { key: draftKey, text };

  // Measuring from a zero height makes the browser lay out the whole page again, which a long
  // transcript turns into a slow key. Text that only grew can only need a taller box, and reading
  // the scroll height tells that from the box alone; any other change measures from nothing.
  const measured = useRef<string | null>(null);
  useLayoutEffect(() => {
    const area = box.current;
    if (!area) return;
    const grew = measured.current !== null && text.startsWith(measured.current);
    measured.current = text;
    if (!grew) area.style.height = "0px";
    const height = `${area.scrollHeight}px`;
    if (area.style.height !== height && (!grew || area.scrollHeight > area.clientHeight)) area.style.height = height;
  }, [text]);

  const change = (next: string) => {
    setLoaded({ key: draftKey, text: next });
    writeDraft(draftKey, next);
  };

  const send = async () => {
    const message = text.trim();
    if (!message || isStreaming || pending) return;
    const sentKey = draftKey;
    const sentText = text;
    setPending(true);
    let accepted: boolean;
    try {
      accepted = (await onSend(message)) !== false;
    } catch {
      accepted = false;
    }
    setPending(false);
    if (!accepted) return;
    writeDraft(sentKey, "");
    const now = latest.current;
    if (now.key !== sentKey) return;
    // Whatever was typed while the message was on its way stays in the box.
    const rest = now.text === sentText ? "" : now.text.startsWith(sentText) ? now.text.slice(sentText.length).trimStart() : now.text;
    setLoaded({ key: sentKey, text: rest });
    writeDraft(sentKey, rest);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    // An input method uses Enter to confirm its own composition.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    void send();
  };

  return (
    <form
      className="tovrel-chat-composer"
      style={style}
      onSubmit={(event) => {
        event.preventDefault();
        void send();
      }}
    >
      <textarea
        ref={box}
        className="tovrel-chat-input"
        aria-label="Message"
        rows={1}
        placeholder={placeholder ?? "Ask Tovrel…"}
        value={text}
        onChange={(event) => change(event.target.value)}
        onKeyDown={onKeyDown}
      />
      <button type="submit" className="tovrel-chat-send" aria-label="Send" disabled={isStreaming || pending || !text.trim()}>
        {isStreaming ? "…" : "Send"}
      </button>
    </form>
  );
}
