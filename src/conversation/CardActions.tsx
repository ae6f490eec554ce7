// The card host: a call whose card is ready is drawn as its kind's card, with the conversation's
// card actions and, where the conversation knows its service, a file upload for the card.
import { useContext, useMemo } from "react";
import type { CardActionSet, UploadFunction } from "../conversationModel/cardKinds";
import { renderCard } from "../cards/cardViews";
import { runFileUpload } from "../uploads";
import { CardActionsContext, ChatApiContext } from "../conversationModel/contexts";
import type { ToolCall } from "../conversationModel/records";
import type { Answer } from "../conversationModel/transcript";

export { hasCard } from "../conversationModel/cardKinds";

export function CardActions({ call }: { call: ToolCall }) {
  const actions = useContext(CardActionsContext);
  const api = useContext(ChatApiContext);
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
  const upload = useMemo<UploadFunction | undefined>(() => {
    if (!api) return undefined;
    return async (file) => {
      const { url, name, size } = await runFileUpload(file, { baseUrl: api.baseUrl, authToken: api.authToken });
      return { url, name, size, ...(file.type ? { mimeType: file.type } : {}) };
    };
  }, [api]);
  return <>{renderCard(call, set, upload)}</>;
}
