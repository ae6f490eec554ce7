import type { Anchor } from "../conversationModel/anchors";
import type { PendingJob } from "../lib/jobStatus";
import type { ChatPageKind } from "../lib/peerPages";

export type { ChatPageKind };

/** The same page without the token, for opening in a browser that signs in on its own. */
export function withoutToken(src: string): string {
  const url = new URL(src);
  url.searchParams.delete("apiKey");
  return url.toString();
}

export type FrameRecord = { src: string; seq: number; jobId: string | null; pending: PendingJob | null };

export type FrameInputs = {
  open: boolean;
  jobId: string | null;
  pendingNewJob: PendingJob | null;
  sceneId: string;
  makeSrc: (kind: ChatPageKind, id: string) => string;
};

/** The record the sheet should show; the same object when the loaded page still fits. */
export function nextFrameRecord(current: FrameRecord | null, inputs: FrameInputs): FrameRecord | null {
  if (!inputs.open) return null;
  if (current) {
    if (inputs.jobId ? inputs.jobId === current.jobId : inputs.pendingNewJob === null || inputs.pendingNewJob === current.pending) {
      return current;
    }
  }
  const target = inputs.jobId ?? (inputs.pendingNewJob ? inputs.sceneId : null);
  if (!target) return current;
  return {
    src: inputs.makeSrc(inputs.jobId ? "v2-job" : "v2-chat", target),
    seq: (current?.seq ?? 0) + 1,
    jobId: inputs.jobId,
    pending: inputs.pendingNewJob,
  };
}

export type PageMessage = { type: "tovrel:ready" } | { type: "tovrel:jobCreated"; jobId: string } | { type: "tovrel:streaming"; streaming: boolean };

/**
 * A message from outside counts only when it comes from this frame's own window and the
 * service's origin; other frames, the top page and malformed data are ignored.
 */
export function acceptPageMessage(
  event: { source: unknown; origin: string; data: unknown },
  frameWindow: Window | null | undefined,
  serviceOrigin: string,
): PageMessage | null {
  if (!frameWindow || event.source !== frameWindow || event.origin !== serviceOrigin) return null;
  const data = event.data;
  if (typeof data !== "object" || data === null || Array.isArray(data)) return null;
  const fields = data as Record<string, unknown>;
  switch (fields.type) {
    case "tovrel:ready":
      return { type: "tovrel:ready" };
    case "tovrel:jobCreated":
      return typeof fields.jobId === "string" ? { type: "tovrel:jobCreated", jobId: fields.jobId } : null;
    case "tovrel:streaming":
      return { type: "tovrel:streaming", streaming: fields.streaming === true };
    default:
      return null;
  }
}

export type SendMessage = {
  type: "tovrel:send";
  text: string;
  files: string[];
  agent_id?: string;
  private?: true;
  selected_asset_ids?: string[];
  anchors?: NonNullable<PendingJob["anchors"]>;
  from_search?: true;
  now?: true;
};

export type HandOverState = { readySeen: boolean; pendingSent: boolean };

/** The pending first message, once the page said it is ready and only if not yet sent to it. */
export function pendingHandOver(pending: PendingJob | null, state: HandOverState): SendMessage | null {
  if (!pending || state.pendingSent || !state.readySeen) return null;
  if (!pending.message.trim() && pending.file_urls.length === 0) return null;
  const message: SendMessage = { type: "tovrel:send", text: pending.message, files: pending.file_urls };
  if (pending.agent_id) message.agent_id = pending.agent_id;
  if (pending.is_private) message.private = true;
  if (pending.assets && pending.assets.length > 0) message.selected_asset_ids = pending.assets;
  if (pending.anchors && pending.anchors.length > 0) message.anchors = pending.anchors;
  if (pending.from_search) message.from_search = true;
  return message;
}

export function followUpMessage(
  sent: { message: string; file_urls: string[]; agent_id?: string; now?: true },
  anchors: Anchor[] | null,
): SendMessage {
  const message: SendMessage = { type: "tovrel:send", text: sent.message, files: sent.file_urls };
  if (sent.agent_id) message.agent_id = sent.agent_id;
  if (sent.now) message.now = true;
  if (anchors && anchors.length > 0) message.anchors = anchors;
  return message;
}

export function selectionKey(anchors: readonly Anchor[]): string {
  return anchors.map((a) => `${a.asset_id}:${a.anchor ?? ""}`).join("|");
}

/** The composer's draft scope: the job, else the scene's job still to be made. */
export function draftScopeFor(jobId: string | null, pending: boolean, sceneId: string): string | null {
  if (jobId) return `job:${jobId}`;
  if (pending) return `job-pending:${sceneId}`;
  return null;
}

export const SCROLL_SERIES_MS = [0, 120, 400, 1000] as const;
