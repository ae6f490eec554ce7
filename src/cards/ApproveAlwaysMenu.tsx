// The "Approve always…" menu beside a card's approve button: approve now and stop asking, for
// this job or this scene, for any such call or only for the same first word of its command.
import { useEffect, useRef, useState } from "react";
import type { ToolCall } from "../conversationModel/records";
import { ControlGlyph } from "../icons/controlIcons";
import { alwaysPrefix } from "../conversationModel/approvals";
import type { AlwaysRule } from "../conversationModel/cardRecord";

type Entry = { label: string; scope: string; rule: AlwaysRule };

export function alwaysEntries(call: Pick<ToolCall, "title" | "name">, input: Record<string, unknown>, prefixRules = true): Entry[] {
  const prefix = prefixRules ? alwaysPrefix(input) : undefined;
  const anyLabel = `Always allow any ${call.title || call.name}`;
  return [
    ...(prefix
      ? [
          { label: `Always allow ${prefix.prefix} …`, scope: "this job", rule: { scope: "job" as const, ...prefix } },
          { label: `Always allow ${prefix.prefix} …`, scope: "this scene", rule: { scope: "scene" as const, ...prefix } },
        ]
      : []),
    { label: anyLabel, scope: "this job", rule: { scope: "job" } },
    { label: anyLabel, scope: "this scene", rule: { scope: "scene" } },
  ];
}

export function ApproveAlwaysMenu({
  call,
  input = call.input,
  onChoose,
  toggleClass = "tovrel-chat-tool-approve",
  prefixRules = true,
}: {
  call: ToolCall;
  /** The input as it will be approved, edits applied: the rule is made from what the person saw. */
  input?: Record<string, unknown>;
  onChoose: (rule: AlwaysRule) => void;
  toggleClass?: string;
  /** False where a first word cannot stand for the whole call (several statements, say). */
  prefixRules?: boolean;
}) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("mousedown", onPress);
      document.removeEventListener("keydown", onKey);
    };
  }, [open]);

  return (
    <span className="tovrel-chat-always" ref={root}>
      <button
        type="button"
        className={`${toggleClass} tovrel-chat-tool-always-toggle`}
        aria-label="Approve always…"
        title="Approve always…"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        <ControlGlyph name="chevronDown" size={12} />
      </button>
      {open && (
        <div className="tovrel-chat-always-menu" role="menu">
          {alwaysEntries(call, input, prefixRules).map((entry) => (
            <button
              key={`${entry.label} ${entry.scope}`}
              type="button"
              role="menuitem"
              className="tovrel-chat-always-item"
              onClick={() => {
                setOpen(false);
                onChoose(entry.rule);
              }}
            >
              <span>{entry.label}</span>
              <span className="tovrel-chat-always-scope">{entry.scope}</span>
            </button>
          ))}
          <p className="tovrel-chat-always-hint">Scene rules show up in Scene Settings.</p>
        </div>
      )}
    </span>
  );
}
