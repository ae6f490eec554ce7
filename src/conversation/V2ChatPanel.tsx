// The standalone chat page of one scene: a new conversation with the engine, this computer's
// host tools when the page runs in the desktop host, and tool results that can be pinned.
import { useCallback, useState } from "react";
import { draftKeyFor } from "../lib/drafts";
import { useHostHarness } from "../lib/hostHarness";
import { readQueryParam } from "../lib/urlState";
import { ChatSurface } from "./ChatSurface";
import type { RenderAssetPreview } from "../conversationModel/contexts";
import { PinnablePreview, renderCellFace } from "./PinnablePreview";
import { programModeFrom } from "./pinning";
import type { ProgramMode } from "./useTovrelChat";

type Props = { scene: string; initialMessage?: string; programMode?: ProgramMode };

export function V2ChatPanel({ scene, initialMessage, programMode }: Props) {
  const harness = useHostHarness();
  const [mode] = useState(() => programMode ?? programModeFrom(readQueryParam("program_mode")));
  const renderAssetPreview = useCallback<RenderAssetPreview>(
    (preview, tool) => <PinnablePreview scene={scene} preview={preview} call={tool} />,
    [scene],
  );
  return (
    <ChatSurface
      scene={scene}
      programMode={mode}
      initialMessage={initialMessage}
      emptyHint="Ask anything. Tools, approvals, results all stream live."
      placeholder="Ask Tovrel…"
      draftKey={draftKeyFor(`chat:${scene}:new-job`)}
      renderAssetPreview={renderAssetPreview}
      renderCellFace={renderCellFace}
      localHarness={harness.localHarness}
      clientToolTargetId={harness.clientToolTargetId}
      clientToolNames={harness.clientToolNames}
      onClientTool={harness.onClientTool}
    />
  );
}
