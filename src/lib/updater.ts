import { useCallback, useEffect, useRef, useState } from "react";
import { hostErrorText, invokeHost, isDesktopHost, relaunch } from "./host";

// Self-update inside the desktop host: a first check shortly after start, then every six hours;
// each check downloads what it finds and installs it at once when the host says so.

export type UpdateState =
  | { phase: "idle" }
  | { phase: "checking" }
  | { phase: "downloading"; version: string }
  | { phase: "ready"; version: string; body: string | null }
  | { phase: "installing"; version: string }
  | { phase: "error"; message: string };

export type UpdateInfo = { version: string; current_version: string; body: string | null; date: string | null };

export const FIRST_CHECK_MS = 8_000;
export const CHECK_EVERY_MS = 21_600_000;

export function useUpdater(): { state: UpdateState; restart: () => void } {
  const [state, setState] = useState<UpdateState>({ phase: "idle" });
  const current = useRef(state);
  const mounted = useRef(true);
  const set = useCallback((next: UpdateState) => {
    current.current = next;
    if (mounted.current) setState(next);
  }, []);

  const install = useCallback(
    async (version: string) => {
      set({ phase: "installing", version });
      try {
        // The host normally ends this process while it installs; the relaunch is for a host that answered.
        await invokeHost("update_install");
        await relaunch();
      } catch (failure) {
        console.error("[updater] install", failure);
        set({ phase: "error", message: hostErrorText(failure) });
      }
    },
    [set],
  );

  const check = useCallback(async () => {
    try {
      set({ phase: "checking" });
      const update = await invokeHost<UpdateInfo | null>("update_check");
      if (!update) {
        set({ phase: "idle" });
        return;
      }
      set({ phase: "downloading", version: update.version });
      await invokeHost("update_download");
      if ((await invokeHost<boolean>("update_auto_install")) === true) {
        await install(update.version);
        return;
      }
      set({ phase: "ready", version: update.version, body: update.body ?? null });
    } catch (failure) {
      console.error("[updater]", failure);
      set({ phase: "error", message: hostErrorText(failure) });
    }
  }, [install, set]);

  useEffect(() => {
    mounted.current = true;
    if (!isDesktopHost()) return;
    const first = setTimeout(() => void check(), FIRST_CHECK_MS);
    const every = setInterval(() => void check(), CHECK_EVERY_MS);
    return () => {
      mounted.current = false;
      clearTimeout(first);
      clearInterval(every);
    };
  }, [check]);

  const restart = useCallback(() => {
    const now = current.current;
    if (now.phase === "ready") void install(now.version);
  }, [install]);

  return { state, restart };
}
