import { useEffect, useRef, type ComponentProps, type RefObject } from "react";
import { FRAME_SHELL_DOCUMENT, FRAME_SHELL_PATH, FRAME_SHELL_READY } from "../lib/contentPolicy";
import { isPlainRecord } from "../lib/records";

type FrameProps = Omit<ComponentProps<"iframe">, "src" | "srcDoc" | "ref" | "sandbox">;

/**
 * A document that runs its own scripts (someone's HTML, a cell's experience page), in a sandboxed
 * frame of the client's frame shell: a `srcdoc` frame would inherit the page's policy, which runs
 * no inline script. The shell asks for the document once it has loaded; only this frame's own
 * window is answered. A new document gets a new frame.
 */
export function ScriptedFrame({ html, sandbox, frameRef, ...props }: FrameProps & { html: string; sandbox: string; frameRef?: RefObject<HTMLIFrameElement | null> }) {
  const own = useRef<HTMLIFrameElement>(null);
  const frame = frameRef ?? own;
  useEffect(() => {
    const hand = (event: MessageEvent) => {
      const target = frame.current?.contentWindow;
      if (!target || event.source !== target || event.origin !== "null") return;
      if (isPlainRecord(event.data) && event.data.type === FRAME_SHELL_READY) target.postMessage({ type: FRAME_SHELL_DOCUMENT, html }, "*");
    };
    window.addEventListener("message", hand);
    return () => window.removeEventListener("message", hand);
  }, [frame, html]);
  return <iframe key={html} ref={frame} src={FRAME_SHELL_PATH} sandbox={sandbox} {...props} />;
}
