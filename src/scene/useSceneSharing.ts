import { useEffect, useRef, useState } from "react";
import { scenesApi } from "../lib/api/scenes";
import { hasPublicLayer, type LayerChrome } from "./layers";

const LINK_COPIED_MS = 1_200;

export const copyText = (text: string) => navigator.clipboard.writeText(text);

/**
 * Sharing the scene by link: with a public layer the link is copied at once; without one the
 * service is asked how many cells publishing would move, for the page to ask first.
 */
export function useSceneSharing({ sceneId, chrome, onPublished }: { sceneId: string; chrome: LayerChrome; onPublished: () => Promise<void> }) {
  const [publishCount, setPublishCount] = useState<number | null>(null);
  const [linkCopied, setLinkCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const copySceneLink = async () => {
    try {
      const { url } = await scenesApi.getShareLink(sceneId);
      await copyText(url);
      setLinkCopied(true);
      clearTimeout(copiedTimer.current);
      copiedTimer.current = setTimeout(() => setLinkCopied(false), LINK_COPIED_MS);
    } catch {
      // Copying is a convenience; a failure leaves the button as it was.
    }
  };
  const shareScene = async () => {
    if (!hasPublicLayer(chrome)) {
      // A failed dry run is ignored and leads to a plain copy of the link.
      const answer = await scenesApi.publishToLink(sceneId, { dry: true }).catch(() => null);
      if (answer) {
        setPublishCount(typeof answer.moved === "number" ? answer.moved : 0);
        return;
      }
    }
    await copySceneLink();
  };
  const publishAndCopy = async () => {
    setPublishCount(null);
    try {
      await scenesApi.publishToLink(sceneId);
      await onPublished();
      await copySceneLink();
    } catch {
      // The dialog is gone; the scene stays as the service left it.
    }
  };
  const justCopy = () => {
    setPublishCount(null);
    void copySceneLink();
  };

  return { publishCount, linkCopied, shareScene, publishAndCopy, justCopy, closePublish: () => setPublishCount(null) };
}
