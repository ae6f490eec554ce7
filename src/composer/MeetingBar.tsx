import { useEffect, useMemo, useRef, useState } from "react";
import type { Cell } from "../lib/types";
import { cellFields } from "../lib/records";
import { MeetingConnection, type MeetingState } from "./meetingConnection";

export function liveMeetings(assets: Cell[]): Cell[] {
  return assets.filter((cell) => cell.type === "meeting/session" && cellFields(cell).status === "live");
}

export function meetingStateText(state: MeetingState | null): string {
  if (!state) return "Live";
  switch (state.status) {
    case "error":
      return state.error ?? "";
    case "connecting":
      return "Joining…";
    case "joined":
      if (state.agentSpeaking) return "The agent is talking";
      return state.muted ? "You're in, muted" : "You're in";
    default:
      return "Live";
  }
}

interface Call {
  id: string;
  state: MeetingState;
}

// The bar over the canvas with which this window joins a live meeting of the scene.
export function MeetingBar({ assets }: { assets: Cell[] }) {
  const live = useMemo(() => liveMeetings(assets), [assets]);
  const [call, setCall] = useState<Call | null>(null);
  const connection = useRef<MeetingConnection | null>(null);

  useEffect(() => {
    const current = connection.current;
    if (current && !live.some((cell) => cell.id === current.cellId)) {
      connection.current = null;
      current.leave();
      setCall(null);
    }
  }, [live]);

  useEffect(
    () => () => {
      connection.current?.leave();
      connection.current = null;
    },
    [],
  );

  const joinedCell = call ? live.find((cell) => cell.id === call.id) : undefined;
  const shown = joinedCell ?? live[0];
  const state = call?.state ?? null;
  if (!shown && state?.status !== "error") return null;

  const inCall = !!joinedCell && (state?.status === "connecting" || state?.status === "joined");

  const join = (cell: Cell) => {
    connection.current?.leave();
    const made = new MeetingConnection(cell.id, (next) => {
      if (connection.current === made) setCall({ id: cell.id, state: next });
    });
    connection.current = made;
    setCall({ id: cell.id, state: { status: "connecting", muted: false, agentSpeaking: false } });
    void made.join();
  };

  const leave = () => {
    const current = connection.current;
    connection.current = null;
    current?.leave();
    setCall(null);
  };

  return (
    <div
      className="meeting-bar"
      role="region"
      aria-label="Live meeting"
      data-joined={inCall ? "true" : undefined}
      data-speaking={state?.agentSpeaking ? "true" : undefined}
    >
      <span className="meeting-bar-dot" aria-hidden="true" />
      <span className="meeting-bar-name">{shown?.name || "Meeting"}</span>
      <span className="meeting-bar-state" role="status">
        {meetingStateText(state)}
      </span>
      <span className="meeting-bar-actions">
        {inCall ? (
          <>
            <button type="button" onClick={() => connection.current?.setMuted(!state?.muted)}>
              {state?.muted ? "Unmute" : "Mute"}
            </button>
            <button type="button" onClick={leave}>
              Leave
            </button>
          </>
        ) : shown ? (
          <button type="button" onClick={() => join(shown)}>
            Join with this browser
          </button>
        ) : null}
      </span>
    </div>
  );
}
