import { useEffect, useRef } from "react";
import { accountPageUrl, serverOrigin } from "../lib/accounts";
import { SheetCard } from "../ui/SheetCard";
import { FromService } from "../ui/FromService";

const ITEM = { id: "account" };

type Props = {
  open: boolean;
  address: string;
  onClose: () => void;
  onSignedOut: () => void;
  onOpenScene: (path: string) => void;
};

function asksForClaim(address: string): boolean {
  const query = address.split("#")[0].replace(/^\?/, "");
  const params = new URLSearchParams(query);
  return params.has("claim") || params.has("tgclaim");
}

/** The service's account page in a sheet; it talks back only from its own frame and the service's origin. */
export function AccountSheet({ open, address, onClose, onSignedOut, onOpenScene }: Props) {
  const frame = useRef<HTMLIFrameElement>(null);
  const handlers = useRef({ onClose, onSignedOut, onOpenScene });
  handlers.current = { onClose, onSignedOut, onOpenScene };

  useEffect(() => {
    if (!open) return;
    const origin = serverOrigin();
    const onMessage = (event: MessageEvent) => {
      if (origin === null || event.origin !== origin) return;
      if (frame.current === null || event.source !== frame.current.contentWindow) return;
      const data: unknown = event.data;
      if (data === null || typeof data !== "object") return;
      const { type, path } = data as { type?: unknown; path?: unknown };
      if (type === "tovrel:close") handlers.current.onClose();
      else if (type === "tovrel:signed-out") handlers.current.onSignedOut();
      else if (type === "tovrel:open-scene" && typeof path === "string") handlers.current.onOpenScene(path);
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, [open]);

  const claim = asksForClaim(address);
  const src = accountPageUrl(address);
  return (
    <SheetCard
      item={open ? ITEM : null}
      title="Settings"
      headless
      size={claim ? "form" : "cell"}
      className={claim ? undefined : "settings-panel"}
      onClose={onClose}
    >
      {() => (
        <FromService>
          <iframe key={src} ref={frame} className="account-frame" title="Settings" src={src} referrerPolicy="no-referrer" />
        </FromService>
      )}
    </SheetCard>
  );
}
