// Links, copying and sharing from cards. Addresses come from agents and providers, so a link
// opens only when its scheme is one a person expects a card to open.
import { withoutHandback } from "../lib/contentAddress";
import { invokeHost, isDesktopHost } from "../lib/host";
import { openExternal } from "../lib/openExternal";

export { linkifyText, type TextRun } from "../conversationModel/text";

const WEB_AND_MAIL = ["http", "https", "mailto"];
/** Messaging apps, reached only through the link templates of handoff apps. */
const MESSAGING = ["sms", "tel", "tg", "line", "whatsapp", "viber", "signal"];
const TEMPLATE_SCHEME = new RegExp(`^(${[...WEB_AND_MAIL, ...MESSAGING].join("|")}):`, "i");

type NativeBridge = { postMessage(message: unknown): void };

/** The script message handler of a native shell around the client, when there is one. */
function nativeHandler(): NativeBridge | undefined {
  return (window as unknown as { webkit?: { messageHandlers?: { tovrel?: NativeBridge } } }).webkit?.messageHandlers?.tovrel;
}

function digitsOf(value: string): string {
  return value.replace(/\D/g, "");
}

function formatted(value: string, format: string | undefined): string {
  switch (format) {
    case "digits":
      return value.includes("@") ? "" : digitsOf(value);
    case "phone":
      return value.includes("@") || !/\d/.test(value) ? "" : `+${digitsOf(value)}`;
    case "email":
      return value.includes("@") ? encodeURIComponent(value).replace(/%40/g, "@") : "";
    default:
      return encodeURIComponent(value);
  }
}

export function fillLinkTemplate(template: string, input: Record<string, unknown>, text: string): string | undefined {
  const filled = template.replace(/\{([A-Za-z0-9_]+)(?::([A-Za-z0-9_]+))?\}/g, (_, name: string, format: string | undefined) => {
    const value = name === "text" ? text : input[name];
    return formatted(typeof value === "string" ? value.trim() : "", format);
  });
  return TEMPLATE_SCHEME.test(filled) ? filled : undefined;
}

function schemeOf(url: string): string | undefined {
  return /^([a-z][a-z0-9+.-]*):/i.exec(url.trim())?.[1].toLowerCase();
}

/**
 * Opens a link and tells whether it was handed off. Links from data open only as web or mail
 * addresses; messaging schemes only when the link was filled from a handoff app's template. The
 * scheme is checked before anything else, also before a native shell sees the link, and the
 * desktop host always opens through the system, never by moving this page.
 */
export function launchLink(link: string, options: { fromTemplate?: boolean } = {}): boolean {
  const scheme = schemeOf(link);
  const allowed = scheme !== undefined && (WEB_AND_MAIL.includes(scheme) || (options.fromTemplate === true && MESSAGING.includes(scheme)));
  if (!allowed) return false;
  const url = WEB_AND_MAIL.includes(scheme) ? withoutHandback(link) : link;
  const native = nativeHandler();
  if (native) {
    native.postMessage({ action: "openLink", url });
    return true;
  }
  if (isDesktopHost()) {
    if (WEB_AND_MAIL.includes(scheme)) void openExternal(url);
    else
      invokeHost("plugin:opener|open_url", { url }).catch((error: unknown) =>
        console.error("[launchLink] could not open the link:", error),
      );
    return true;
  }
  if (scheme === "http" || scheme === "https") window.open(url, "_blank", "noopener");
  else window.location.assign(url);
  return true;
}

export async function copyText(text: string): Promise<void> {
  const native = nativeHandler();
  if (native) return native.postMessage({ action: "copy", text });
  if (navigator.clipboard) await navigator.clipboard.writeText(text);
}

export const canShare = (): boolean => typeof navigator.share === "function";

export async function shareText(text: string): Promise<boolean> {
  if (!canShare()) return false;
  try {
    await navigator.share({ text });
    return true;
  } catch {
    return false;
  }
}
