import type { ReactNode } from "react";
import { DEMO_UNAVAILABLE, isDemoSession } from "../lib/server";

/**
 * Wraps what only the service can serve (its framed pages, pictures it stores). In the demo the
 * wrapped element is never mounted, so nothing is requested; a plain line takes its place.
 */
export function FromService({ children }: { children: ReactNode }) {
  if (!isDemoSession()) return children;
  return (
    <div className="demo-unavailable" role="note">
      {DEMO_UNAVAILABLE}
    </div>
  );
}
