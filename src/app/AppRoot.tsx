import { V2ChatPanel } from "../conversation/V2ChatPanel";
import { DemoApp } from "../demo/DemoApp";
import { PublicScenePage } from "../public/PublicScenePage";
import { isDemoMode } from "../demo/demoData";
import { markDemoSession, markPublicSession } from "../lib/server";
import { SignedInApp } from "./SignedInApp";
import { UpdatePill } from "./UpdatePill";
import { useQueryParam } from "../lib/urlState";
import { useState } from "react";
import { PUBLIC_DATA_ELEMENT, PUBLIC_GLOBAL } from "../lib/contentPolicy";

/**
 * A published scene's data: the global the service's page set before the client loaded, else the
 * JSON element a page without script of its own carries. Either is read as data, never markup or
 * code. The global counts only as a plain object: a named element or frame also shows up as a
 * property of the window, and none of those is the page's data.
 */
export function publicPageData(): unknown {
  const carried = (window as unknown as Record<string, unknown>)[PUBLIC_GLOBAL];
  if (typeof carried === "object" && carried !== null && Object.getPrototypeOf(carried) === Object.prototype) return carried;
  const element = document.getElementById(PUBLIC_DATA_ELEMENT);
  if (!(element instanceof HTMLScriptElement) || element.type !== "application/json") return null;
  try {
    return JSON.parse(element.textContent ?? "") as unknown;
  } catch {
    return null;
  }
}

export function AppRoot() {
  const [chatScene] = useQueryParam("v2chat");
  // Whether this page is the demo is decided once, at load: it then never reaches the service.
  const [demo] = useState(isDemoMode);
  const [publicData] = useState(publicPageData);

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
