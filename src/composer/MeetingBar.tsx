import type { Cell } from "../lib/types";
import { cellFields } from "../lib/records";

// Stand-in until the live meeting bar is built: it says that a meeting is live; joining happens
// in the meeting's own cell for now.
export function MeetingBar({ assets }: { assets: Cell[] }) {
  const live = assets.find((cell) => cell.type === "meeting/session" && cellFields(cell).status === "live");
  if (!live) return null;
  return (
    <div className="meeting-bar" role="region" aria-label="Live meeting">
      <span>{live.name || "Meeting"} is live</span>
    </div>
  );
}
