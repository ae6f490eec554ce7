import { V2ChatPanel } from "../conversation/V2ChatPanel";
import { DemoApp } from "../demo/DemoApp";
import { PublicScenePage } from "../public/PublicScenePage";
import { markPublicSession } from "../lib/server";
import { SignedInApp } from "./SignedInApp";
import { UpdatePill } from "./UpdatePill";
import { useQueryParam } from "../lib/urlState";

declare global {
  interface Window {
    __TOVREL_PUBLIC__?: unknown;
  }
}

export function AppRoot() {
  const [chatScene] = useQueryParam("v2chat");
  const [demo] = useQueryParam("demo");
  const publicData = window.__TOVREL_PUBLIC__;

  if (publicData !== undefined && publicData !== null) {
    markPublicSession();
    return <PublicScenePage data={publicData} />;
  }
  if (chatScene) {
    return (
      <main className="v2chat-root">
        <V2ChatPanel scene={chatScene} />
      </main>
    );
  }
  return (
    <>
      {demo === "1" ? <DemoApp /> : <SignedInApp />}
      <UpdatePill />
    </>
  );
}
