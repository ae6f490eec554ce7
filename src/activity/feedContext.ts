import type { EntryScene, TimelinePerson } from "./timeline";

/** What the feed hands every section and entry it draws. */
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
