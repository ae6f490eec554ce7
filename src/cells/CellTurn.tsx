import { useLayoutEffect, useRef, useState, type ReactNode } from "react";

type TurnState = "flat" | "armed" | "turned" | "returning";

const STATE_CLASSES: Record<TurnState, string> = {
  flat: "",
  armed: " in-3d",
  turned: " in-3d is-turning is-turned",
  returning: " in-3d is-turning",
};

/** The turn of the style sheet plus a little, so the face is flat again only after it has landed. */
export const TURN_SETTLE_MS = 300;

export function CellTurn({
  turned,
  front,
  settings,
  className,
  flow = false,
}: {
  turned: boolean;
  front: ReactNode;
  settings: () => ReactNode;
  className?: string;
  flow?: boolean;
}) {
  const [state, setState] = useState<TurnState>(turned ? "turned" : "flat");
  const [everTurned, setEverTurned] = useState(turned);
  const root = useRef<HTMLDivElement>(null);
  if (turned && !everTurned) setEverTurned(true);

  useLayoutEffect(() => {
    if (turned) {
      if (state === "turned") return;
      if (state === "flat") {
        setState("armed");
        return;
      }
      // Read layout so the armed position is painted-in before the turn starts from it.
      void root.current?.offsetWidth;
      setState("turned");
      return;
    }
    if (state === "flat") return;
    if (state !== "returning") {
      setState("returning");
      return;
    }
    const timer = setTimeout(() => setState("flat"), TURN_SETTLE_MS);
    return () => clearTimeout(timer);
  }, [turned, state]);

  return (
    <div ref={root} className={`cell-turn${flow ? " in-flow" : ""}${STATE_CLASSES[state]}${className ? ` ${className}` : ""}`}>
      <div className="cell-face cell-front" aria-hidden={turned || undefined} inert={turned || undefined}>
        {front}
      </div>
      {everTurned ? (
        <div className="cell-face cell-settings-face" aria-hidden={!turned || undefined} inert={!turned || undefined}>
          {settings()}
        </div>
      ) : null}
    </div>
  );
}
