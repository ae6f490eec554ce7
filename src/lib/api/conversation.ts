import { serviceResponse } from "../apiFetch";
import { isPlainRecord } from "../records";
import { seg } from "./request";

// The conversation's calls. Turns and streams give the answer itself: the caller reads its
// headers and its event stream.

/** The person's time zone, so the agent reads times as they do; nothing when the lookup fails. */
export function timezoneHeader(): Record<string, string> {
  try {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    return typeof zone === "string" && zone ? { "X-Tovrel-Timezone": zone } : {};
  } catch {
    return {};
  }
}

const jsonHeaders = (): Record<string, string> => ({ "Content-Type": "application/json", ...timezoneHeader() });

function postJson(path: string, body: unknown, signal?: AbortSignal): Promise<Response> {
  return serviceResponse(path, {
    method: "POST",
    auth: true,
    headers: jsonHeaders(),
    body: body === undefined ? undefined : JSON.stringify(body),
    signal,
  });
}

/** A POST answered with a JSON object, or with nothing worth reading (null). */
async function postForRecord(path: string, body?: unknown): Promise<Record<string, unknown> | null> {
  const res = await postJson(path, body);
  try {
    const value: unknown = await res.json();
    return isPlainRecord(value) ? value : null;
  } catch {
    return null;
  }
}

const responses = "/v1/responses";

export const conversationApi = {
  /** The job's snapshot: its messages, its live turn and where its event stream stands. */
  async job(jobId: string, signal?: AbortSignal): Promise<Record<string, unknown>> {
    const res = await serviceResponse(`/v2/jobs/${seg(jobId)}`, { method: "GET", auth: true, signal });
    return (await res.json()) as Record<string, unknown>;
  },
  /** A new turn, or a tool call's output handed back: answered with the turn's event stream. */
  startTurn: (body: Record<string, unknown>, signal?: AbortSignal) => postJson(`${responses}?stream_detail=verbose`, body, signal),
  approveTool: (responseId: string, body: Record<string, unknown>, signal?: AbortSignal) =>
    postJson(`${responses}/${seg(responseId)}/approve_tool?stream_detail=verbose`, body, signal),
  /** Re-attaches to a running turn's stream after the events already seen. */
  followTurn: (responseId: string, afterSeq: number | null, signal?: AbortSignal) =>
    serviceResponse(`${responses}/${seg(responseId)}?stream=true&stream_detail=verbose${afterSeq !== null ? `&after_seq=${afterSeq}` : ""}`, {
      method: "GET",
      auth: true,
      signal,
    }),
  cancelTurn: (responseId: string) => serviceResponse(`${responses}/${seg(responseId)}/cancel`, { method: "POST", auth: true }),

  postMessage: (body: Record<string, unknown>) => postForRecord("/v2/messages", body),
  sendNow: (messageId: string, signal?: AbortSignal) =>
    serviceResponse(`/v2/messages/${seg(messageId)}/send-now`, { method: "POST", auth: true, signal }),
  withdraw: (messageId: string) => serviceResponse(`/v2/messages/${seg(messageId)}/withdraw`, { method: "POST", auth: true }),
  reschedule: (messageId: string, at: string) => postForRecord(`/v2/messages/${seg(messageId)}/reschedule`, { at }),
  cancelPlan: (callId: string) => postForRecord(`/v2/plans/${seg(callId)}/cancel`),
  waitNow: (waitId: string) => postForRecord(`/v2/waits/${seg(waitId)}/now`),
  moveWait: (waitId: string, at: string) => postForRecord(`/v2/waits/${seg(waitId)}/reschedule`, { at }),
};
