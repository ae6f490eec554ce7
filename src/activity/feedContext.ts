import { createContext, useContext } from "react";
import type { EntryScene, TimelinePerson } from "./timeline";

export type FeedContext = {
  people: Map<string, TimelinePerson>;
  grouped: boolean;
  serverBaseUrl: string;
  authToken: string | null;
  reload: () => void;
  onOpenCell?: (cell: { id: string; name: string }, scene: EntryScene | null) => void;
  onOpenJob?: (jobId: string, scene: EntryScene | null) => void;
  onOpenPerson?: (person: { id: string; name: string }) => void;
};

export const FeedCtx = createContext<FeedContext>({
  people: new Map(),
  grouped: false,
  serverBaseUrl: "",
  authToken: null,
  reload: () => {},
});

export const useFeedContext = (): FeedContext => useContext(FeedCtx);
