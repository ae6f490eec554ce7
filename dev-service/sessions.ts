// Session tokens and the sign-in hand-back address.
import { randomBytes } from "node:crypto";

export class Sessions {
  private readonly tokens = new Map<string, string>();

  issue(userId: string): string {
    const token = `dev_${randomBytes(24).toString("base64url")}`;
    this.tokens.set(token, userId);
    return token;
  }

  userFor(token: string | null | undefined): string | null {
    return (token && this.tokens.get(token)) || null;
  }

  clear(): void {
    this.tokens.clear();
  }
}

// The host's one-shot sign-in listener (fixed address; the port is not configurable there either).
export const DESKTOP_CALLBACK = "http://127.0.0.1:19285/";

// Where the sign-in page may send the browser back to, with the token added to the query. Only a
// path of this server (or a full address on its own origin) is accepted, so the page can never be
// used to hand a token to another site; anything else falls back to "/". The answer is relative.
export function handBackAddress(returnTo: string | null | undefined, selfOrigin: string, token: string): string {
  let target = "/";
  if (returnTo && ![...returnTo].some((ch) => ch === "\\" || ch < " ")) {
    try {
      const isPath = returnTo.startsWith("/") && !returnTo.startsWith("//");
      const url = new URL(returnTo, selfOrigin);
      if ((isPath || /^https?:\/\//i.test(returnTo)) && url.origin === selfOrigin) target = url.pathname + url.search + url.hash;
    } catch {
      target = "/";
    }
  }
  const url = new URL(target, selfOrigin);
  url.searchParams.set("token", token);
  return url.pathname + url.search + url.hash;
}

export function desktopHandBack(token: string): string {
  const url = new URL(DESKTOP_CALLBACK);
  url.searchParams.set("token", token);
  return url.toString();
}
