// The host's page bridge: a frozen object the desktop host injects into its own top-level page.
// Its presence is the only thing that tells the desktop host from an ordinary browser.

type HostBridge = { invoke(name: string, args?: Record<string, unknown>): Promise<unknown> };

declare global {
  interface Window {
    __TOVREL_HOST__?: HostBridge;
  }
}

export function isDesktopHost(): boolean {
  return typeof window !== "undefined" && window.__TOVREL_HOST__ != null;
}

/** Calls a host command; fails with the host's error text. Only meaningful inside the host. */
export function invokeHost<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = window.__TOVREL_HOST__;
  if (!bridge) return Promise.reject(new Error("the desktop host is not available"));
  return bridge.invoke(command, args) as Promise<T>;
}

/** Restarts the program through the host's process plug-in. */
export function relaunch(): Promise<void> {
  return invokeHost<void>("plugin:process|restart");
}

/** A host command's failure as text: the host answers its error as a plain string. */
export function hostErrorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}
