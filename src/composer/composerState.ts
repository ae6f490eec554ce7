// The composer's plain rules: drafts in local storage, attachment rows and their texts, when a
// send is refused, and what comes back after a failed send.
import type { Schedule } from "../lib/records";
import type { FolderSource } from "../uploads";

export const DRAFT_PREFIX = "tovrel.composer.draft.";
export const AGENT_KEY = "tovrel.composer.agentId";
export const PRIVATE_PREFIX = "tovrel.composer.private.";

// Storage may be missing or refuse writes; the composer then simply keeps nothing.
export function readStored(key: string | null | undefined): string | null {
  if (!key) return null;
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string | null | undefined, value: string | null): void {
  if (!key) return;
  try {
    if (value === null || value === "") localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // Nothing is kept when storage refuses.
  }
}

export const draftStorageKey = (draftKey: string | null | undefined): string | null => (draftKey ? DRAFT_PREFIX + draftKey : null);

export type FolderStage = "reading" | "zipping" | "uploading" | "unpacking";

export type StagedAttachment = {
  id: string;
  name: string;
  size: number;
  uploading: boolean;
  progress?: number;
  url?: string;
  error?: string;
  file?: File;
  folder?: { source: FolderSource; stage: FolderStage; count?: number; abort?: () => void };
};

const KB = 1024;

export function formatAttachmentSize(bytes: number): string {
  if (bytes < KB) return `${bytes} B`;
  if (bytes < KB ** 2) return `${(bytes / KB).toFixed(1)} KB`;
  if (bytes < KB ** 3) return `${(bytes / KB ** 2).toFixed(1)} MB`;
  return `${(bytes / KB ** 3).toFixed(1)} GB`;
}

const percent = (fraction: number) => `${Math.round(fraction * 100)}%`;

/** What an uploading row shows about its progress; nothing once it is done or failed. */
export function progressText(row: StagedAttachment): string | null {
  if (!row.uploading) return null;
  if (row.folder) {
    const stage = row.folder.stage;
    if (stage === "reading") return "Reading…";
    if (stage === "unpacking") return "Unpacking…";
    const word = stage === "zipping" ? "Zipping" : "Uploading";
    return row.progress === undefined ? word : `${word} ${percent(row.progress)}`;
  }
  return row.progress === undefined ? "…" : percent(row.progress);
}

export const fileCountText = (count: number) => `${count} ${count === 1 ? "file" : "files"}`;

export type SendGate = {
  text: string;
  sending: boolean;
  disabled?: boolean;
  isStreaming?: boolean;
  duplex?: boolean;
  rows: readonly StagedAttachment[];
};

/** Why a send is refused, or null when it may go. */
export function sendRefusal(gate: SendGate): string | null {
  if (!gate.text.trim()) return "empty";
  if (gate.sending) return "sending";
  if (gate.disabled) return "disabled";
  if (gate.isStreaming && !gate.duplex) return "streaming";
  if (gate.rows.some((row) => row.uploading)) return "uploading";
  return null;
}

export type ComposerContents = { text: string; rows: StagedAttachment[]; schedule: Schedule | null };

/**
 * After a failed send: what was sent comes back, and what the person typed, attached or chose
 * while it was out is kept beside it.
 */
export function restoreAfterFailure(kept: ComposerContents, meanwhile: ComposerContents): ComposerContents {
  const text = meanwhile.text ? (kept.text ? `${kept.text}\n${meanwhile.text}` : meanwhile.text) : kept.text;
  const rows = [...kept.rows, ...meanwhile.rows.filter((row) => !kept.rows.some((k) => k.id === row.id))];
  return { text, rows, schedule: meanwhile.schedule ?? kept.schedule };
}

/** The text with a transcript added after it. */
export function appendTranscript(text: string, transcript: string): string {
  const base = text.replace(/\s+$/, "");
  return base ? `${base} ${transcript}` : transcript;
}

/** Minutes, ":" and two-digit seconds. */
export function clockText(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}
