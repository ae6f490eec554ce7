import { invokeHost, isDesktopHost } from "./host";

const OPENABLE = new Set(["http:", "https:", "mailto:"]);

/** The link as an absolute address when it is one we may hand to the system, else null. */
export function openableUrl(url: string): string | null {
  try {
    const parsed = new URL(url, window.location.href);
    return OPENABLE.has(parsed.protocol) ? parsed.href : null;
  } catch {
    return null;
  }
}

/**
 * Opens a link outside the client: the system browser or mail program in the host, a new
 * browsing context elsewhere. Links come from data, so only web and mail addresses are opened;
 * anything else (javascript:, file:, custom schemes) could run code or reach local files.
 */
export async function openExternal(url: string, options: { carriesToken?: boolean } = {}): Promise<void> {
  const target = openableUrl(url);
  if (!target) {
    console.warn("[openExternal] refused a link that is not http, https or mailto");
    return;
  }
  if (isDesktopHost()) {
    try {
      await invokeHost("plugin:opener|open_url", { url: target });
    } catch (error) {
      // A refusal quotes the address; one that carries a session token must not reach the log.
      if (options.carriesToken) console.error("[openExternal] could not open the sign-in page");
      else console.error("[openExternal] could not open the link:", error);
    }
    return;
  }
  window.open(target, "_blank", "noopener,noreferrer");
}
