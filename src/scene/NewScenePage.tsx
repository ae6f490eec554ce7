import { useState } from "react";
import type { PendingJob, Scene, User } from "../lib/types";

export type DraftIdentity = { name?: string; iconName?: string; tint?: string };

// Stand-in until the new-scene draft page is built: a first message starts the scene.
export function NewScenePage({
  world,
  isPrivate,
  onStart,
}: {
  worldId: string;
  world: Scene | null;
  me: User;
  isPrivate: boolean;
  identity: DraftIdentity;
  onSaveIdentity: (identity: DraftIdentity) => void;
  onSetPrivate: (isPrivate: boolean) => void;
  onStart: (job: PendingJob) => Promise<void>;
  onAdd: (providerId: string) => void;
  onOpenSidebar: () => void;
  sidebarCollapsed: boolean;
}) {
  const [message, setMessage] = useState("");
  return (
    <section className="new-scene-standin" aria-label="New scene">
      <h2>{isPrivate ? "New private scene" : "New scene"} in {world?.name ?? "this world"}</h2>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          if (message.trim()) void onStart({ message: message.trim(), file_urls: [] });
        }}
      >
        <textarea aria-label="First message" value={message} onChange={(event) => setMessage(event.target.value)} />
        <button type="submit">Start</button>
      </form>
    </section>
  );
}
