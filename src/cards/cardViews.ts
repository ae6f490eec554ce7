// Each card kind's views, registered once with the kinds the conversation draws.
import { registerCardViews } from "./cardKinds";
import { MessageCard, PlannedMessageCard } from "./MessageCard";

registerCardViews("message", { live: MessageCard, planned: PlannedMessageCard });
