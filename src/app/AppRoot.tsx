import { V2ChatPanel } from "../conversation/V2ChatPanel";
import { DemoApp } from "../demo/DemoApp";
import { PublicScenePage } from "../public/PublicScenePage";
import { isDemoMode } from "../demo/demoData";
import { markDemoSession, markPublicSession } from "../lib/server";
import { SignedInApp } from "./SignedInApp";
import { UpdatePill } from "./UpdatePill";
import { useQueryParam } from "../lib/urlState";
import { useState } from "react";

declare global {
  interface Window {
    __TOVREL_PUBLIC__?: unknown;
  }
}

export function AppRoot() {
  const [chatScene] = useQueryParam("v2chat");
  // Whether this page is the demo is decided once, at load: it then never reaches the service.
  const [demo] = useState(isDemoMode);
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
  if (demo) markDemoSession();
  return (
    <>
      {demo ? <DemoApp /> : <SignedInApp />}
      <UpdatePill />
    </>
  );
}
