// The small pieces every card is built from.
import { useLayoutEffect, useRef, useState, type ComponentProps, type Ref } from "react";
import { LineGlyph } from "../icons/inlineIcons";
import { rememberCardOrigin } from "./cardOrigins";
import { attachmentNames, keyLabel, valueText, type CardSpec } from "../conversationModel/cardRecord";
import { launchLink } from "./links";

export type ChipTone = "done" | "quiet" | "failed";

export function CardHead({ chip, tone, meta }: { chip: string; tone?: ChipTone; meta?: string }) {
  return (
    <div className="tovrel-chat-draft-head">
      <span className={`tovrel-chat-draft-chip${tone ? ` is-${tone}` : ""}`}>{chip}</span>
      {meta && <span className="tovrel-chat-draft-meta">{meta}</span>}
    </div>
  );
}

export function RecipientLine({ to, edited, lead = "Message" }: { to?: string; edited?: boolean; lead?: string }) {
  return (
    <div className="tovrel-chat-draft-recipient">
      {lead}
      {to && (
        <>
          {" to "}
          <b>{to}</b>
        </>
      )}
      {edited && <span className="tovrel-chat-draft-edited">edited</span>}
    </div>
  );
}

const ALSO: [label: string, key: "cc" | "bcc" | "from"][] = [
  ["Cc", "cc"],
  ["Bcc", "bcc"],
  ["From", "from"],
];

export function AlsoLines({ card, values }: { card: CardSpec; values: Record<string, unknown> }) {
  const lines = ALSO.map(([label, key]) => [label, valueText(values, card[key])] as const).filter(([, text]) => text);
  if (lines.length === 0) return null;
  return (
    <div className="tovrel-chat-draft-also">
      {lines.map(([label, text]) => (
        <div key={label}>
          <span className="tovrel-chat-draft-also-label">{label}</span> {text}
        </div>
      ))}
    </div>
  );
}

const SHOWN_CHIPS = 3;

export function AttachmentChips({ value }: { value: unknown }) {
  const [all, setAll] = useState(false);
  const names = attachmentNames(value);
  if (names.length === 0) return null;
  const shown = all ? names : names.slice(0, SHOWN_CHIPS);
  const hidden = names.length - shown.length;
  return (
    <div className="tovrel-chat-draft-attachments">
      <span className="tovrel-chat-draft-clip" aria-label={`${names.length} attachments`}>
        <LineGlyph size={13} stroke={2}>
          <path d="m21 11-8.5 8.5a5 5 0 0 1-7-7L14 4a3.3 3.3 0 0 1 4.7 4.7l-8.5 8.5a1.7 1.7 0 0 1-2.4-2.4L15.5 7" />
        </LineGlyph>
        {names.length > 1 && <span>{names.length}</span>}
      </span>
      {shown.map((name, index) => (
        <span key={`${index} ${name}`} className="tovrel-chat-draft-attachment" title={name}>
          {name}
        </span>
      ))}
      {hidden > 0 && (
        <button type="button" className="tovrel-chat-draft-more" onClick={() => setAll(true)}>
          +{hidden} more
        </button>
      )}
    </div>
  );
}

export function OpenButton({ url }: { url: string }) {
  return (
    <button type="button" className="tovrel-chat-draft-open" onClick={() => launchLink(url)}>
      Open
      <LineGlyph size={12} stroke={2}>
        <path d="M7 17 17 7M8 7h9v9" />
      </LineGlyph>
    </button>
  );
}

export function AutoGrowTextarea({ ref, value, ...rest }: ComponentProps<"textarea"> & { ref?: Ref<HTMLTextAreaElement> }) {
  const own = useRef<HTMLTextAreaElement | null>(null);
  useLayoutEffect(() => {
    const area = own.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${area.scrollHeight + 2}px`;
  }, [value]);
  return (
    <textarea
      rows={1}
      spellCheck={false}
      {...rest}
      value={value}
      ref={(node) => {
        own.current = node;
        if (typeof ref === "function") ref(node);
        else if (ref) ref.current = node;
      }}
    />
  );
}

/** A ref for a card's root whose place on the page is remembered after every render. */
export function useCardRect<T extends HTMLElement = HTMLDivElement>(callId: string) {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    if (ref.current) rememberCardOrigin(callId, ref.current.getBoundingClientRect());
  });
  return ref;
}

/** The arguments a card does not show otherwise, folded under "Details". */
export function DetailsList({ entries }: { entries: [string, unknown][] }) {
  const [open, setOpen] = useState(false);
  if (entries.length === 0) return null;
  return (
    <div className="tovrel-chat-draft-details">
      <button type="button" aria-expanded={open} onClick={() => setOpen(!open)}>
        Details
      </button>
      {open && (
        <dl>
          {entries.map(([key, value]) => (
            <div key={key}>
              <dt>{keyLabel(key)}</dt>
              <dd>{typeof value === "string" ? value : JSON.stringify(value)}</dd>
            </div>
          ))}
        </dl>
      )}
    </div>
  );
}
