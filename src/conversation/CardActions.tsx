// The card of a call whose kind has a view, with the conversation's card actions.
// Stand-in for the upload function, which is handed in once the view carries it.
import { useContext, useMemo } from "react";
import { renderCard, type CardActionSet } from "../cards/cardKinds";
import { CardActionsContext } from "./contexts";
import type { ToolCall } from "./records";
import type { Answer } from "./transcript";

export { hasCard } from "../cards/cardKinds";

export function CardActions({ call }: { call: ToolCall }) {
  const actions = useContext(CardActionsContext);
  const set = useMemo<CardActionSet>(
    () =>
      actions
        ? {
            approve: (id, options) => void actions.approve(id, options),
            reject: (id) => void actions.reject(id),
            answer: (id, answer) => void actions.answer(id, answer as Answer),
          }
        : {},
    [actions],
  );
  return <>{renderCard(call, set)}</>;
}
