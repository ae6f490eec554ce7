import { useEffect, useRef, useState } from "react";
import type { Schedule } from "../lib/records";
import type { Cell } from "../lib/types";
import type { Anchor } from "../scene/sceneModel";

export type ComposerMessage = {
  message: string;
  file_urls: string[];
  agent_id?: string;
  schedule?: Schedule;
  is_private?: true;
  now?: true;
};

export type EditingSchedule = { jobId: string; title: string; prompt: string; schedule: Schedule };

export type ComposerProps = {
  sceneId: string;
  orgId: string | null | undefined;
  disabled?: boolean;
  onSend: (message: ComposerMessage) => void | Promise<void>;
  selection?: Anchor[];
  assetById?: Map<string, Pick<Cell, "id" | "name" | "type">>;
  onClearSelection?: () => void;
  editingSchedule?: EditingSchedule | null;
  onSaveSchedule?: (subscriptionId: string, text: string, schedule: Schedule) => void | Promise<void>;
  onCancelEditSchedule?: () => void;
  onDeleteSchedule?: (subscriptionId: string) => void;
  draftScope?: string;
  focusKey?: string;
  placeholder?: string;
  enablePrivate?: boolean;
  enableSchedule?: boolean;
};

// Stand-in until the composer is built: text, send, the selection's names, and the schedule being
// edited; a refused send puts the text back.
export function Composer({ disabled, onSend, selection, onClearSelection, editingSchedule, onSaveSchedule, onCancelEditSchedule, onDeleteSchedule, placeholder }: ComposerProps) {
  const [text, setText] = useState("");
  const editing = useRef<string | null>(null);
  useEffect(() => {
    if (editingSchedule && editing.current !== editingSchedule.jobId) setText(editingSchedule.prompt);
    editing.current = editingSchedule?.jobId ?? null;
  }, [editingSchedule]);

  const submit = async () => {
    const message = text.trim();
    if (!message || disabled) return;
    setText("");
    try {
      if (editingSchedule && onSaveSchedule) await onSaveSchedule(editingSchedule.jobId, message, editingSchedule.schedule);
      else await onSend({ message, file_urls: [] });
    } catch {
      setText(message);
    }
  };

  return (
    <form
      className="composer"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      {selection && selection.length > 0 ? (
        <div className="composer-selection">
          {selection.map((entry) => entry.name).join(", ")}
          <button type="button" onClick={onClearSelection}>
            Clear
          </button>
        </div>
      ) : null}
      {editingSchedule ? (
        <div className="composer-editing">
          Editing {editingSchedule.title}
          <button type="button" onClick={onCancelEditSchedule}>
            Cancel
          </button>
          <button type="button" onClick={() => onDeleteSchedule?.(editingSchedule.jobId)}>
            Delete
          </button>
        </div>
      ) : null}
      <textarea
        aria-label="Message"
        placeholder={placeholder ?? "Ask Tovrel…"}
        value={text}
        disabled={disabled}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey) {
            event.preventDefault();
            void submit();
          }
        }}
      />
      <button type="submit" disabled={disabled || !text.trim()}>
        Send
      </button>
    </form>
  );
}
