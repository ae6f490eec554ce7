import { useCallback, useEffect, useRef, useState } from "react";
import { setGlobalLanguage } from "../cells/canvasLanguage";
import { AppShell } from "../shell/AppShell";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { KeyboardShortcutsDialog } from "../ui/KeyboardShortcutsDialog";
import { ToastHost } from "../ui/ToastHost";
import { blueprintIdFrom, recordAccount, removeAccount } from "../lib/accounts";
import { openAddressOnLoad } from "../lib/addresses";
import { meApi } from "../lib/api/people";
import { BlueprintPage } from "./BlueprintPage";
import { acceptUrlHandoff, loginRedirectUrl, noteSignInStarted } from "../lib/handoff";
import { isDesktopHost } from "../lib/host";
import { registerMacControl } from "../lib/macControl";
import { replaceLocation } from "../lib/navigation";
import { clearTimelineCache } from "../activity/useTimeline";
import { clearSessionToken, getServerBase, getSessionToken, setSessionToken } from "../lib/server";
import { SignInPage } from "./SignInPage";
import type { User } from "../lib/types";

type Gate = { state: "loading" } | { state: "login" } | { state: "authed"; user: User };

/** Signs in with the stored token; any failure of that check clears it and asks for sign-in. */
export async function checkSession(): Promise<User | null> {
  if (!getSessionToken()) return null;
  let user: User;
  try {
    user = await meApi.me();
  } catch {
    clearSessionToken();
    return null;
  }
  setGlobalLanguage(user.language ?? null);
  recordAccount(user);
  try {
    await openAddressOnLoad();
  } catch (error) {
    console.warn("[address]", error);
  }
  return user;
}

export function SignedInApp() {
  const [gate, setGate] = useState<Gate>({ state: "loading" });
  const [blueprintId] = useState(() => blueprintIdFrom(window.location.href));
  const handoffError = useRef<string | null>(null);

  const check = useCallback(async () => {
    const user = await checkSession();
    if (!user) {
      setGate({ state: "login" });
      return;
    }
    setGate({ state: "authed", user });
    void registerMacControl().then((result) => console.info("[mac control]", result));
  }, []);

  const started = useRef(false);
  useEffect(() => {
    // Strict mode mounts twice in development; the hand-back must be taken once.
    if (started.current) return;
    started.current = true;
    void (async () => {
      const handoff = await acceptUrlHandoff();
      if (handoff.token) setSessionToken(handoff.token);
      handoffError.current = handoff.error ?? null;
      await check();
    })();
  }, [check]);

  const browserLogin = gate.state === "login" && !isDesktopHost();
  useEffect(() => {
    if (!browserLogin) return;
    noteSignInStarted();
    replaceLocation(loginRedirectUrl(handoffError.current));
  }, [browserLogin]);

  const signOut = useCallback(() => {
    if (gate.state === "authed") removeAccount(getServerBase(), gate.user.id);
    clearSessionToken();
    clearTimelineCache();
    setGate({ state: "login" });
  }, [gate]);

  if (gate.state === "loading") {
    return (
      <div className="boot" aria-label="Loading">
        <div className="boot-mark" aria-hidden="true" />
      </div>
    );
  }
  if (gate.state === "login") return isDesktopHost() ? <SignInPage onAuthed={check} /> : null;
  if (blueprintId) return <BlueprintPage id={blueprintId} userId={gate.user.id} />;
  return (
    <>
      <ContextMenuProvider>
        <ToastHost>
          <AppShell user={gate.user} onLogout={signOut} />
        </ToastHost>
      </ContextMenuProvider>
      <KeyboardShortcutsDialog />
    </>
  );
}
