// The page's Content-Security-Policy. Anything the client shows comes from people and agents, so
// nothing but the client's own files may run in its origin (where the desktop bridge answers):
// no inline script, no plug-ins, no base address a note could move. Frames, requests and media
// go to any web address, as a person may sign in to a server of their own. Styles stay inline
// for React's style attributes; fonts (KaTeX) and images come as files, data and blobs.
//
// Written once here: the build puts it beside the client as CONTENT_POLICY_FILE, which the
// desktop host embeds and sends with every page answer, and dev-service sends the same text.
export const CONTENT_POLICY = [
  "default-src 'self'",
  "script-src 'self'",
  "worker-src 'self' blob:",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob: http: https:",
  "media-src 'self' data: blob: http: https:",
  "font-src 'self' data:",
  "connect-src 'self' http: https: ws: wss: blob: data:",
  "frame-src 'self' http: https: blob:",
  "object-src 'none'",
  "base-uri 'none'",
].join("; ");

export const CONTENT_POLICY_FILE = "content-security-policy.txt";

/**
 * A published page hands the client its scene in the window global PUBLIC_GLOBAL, which a script
 * file of the page sets before the client loads (the policy runs no inline script), or in the
 * element PUBLIC_DATA_ELEMENT: JSON the client parses, never a script it runs.
 */
export const PUBLIC_GLOBAL = "__TOVREL_PUBLIC__";
export const PUBLIC_DATA_ELEMENT = "tovrel-public-data";

// Documents that run their own scripts (a cell's experience page, a kept view) cannot be frames
// of the page's own text: such a frame inherits the policy above. They go into the frame shell,
// a file of the client's whose own policy lets their scripts run but keeps it in an opaque
// origin whoever frames it; the frame's sandbox attribute narrows that further.
export const FRAME_SHELL_PATH = "/content-frame.html";
export const FRAME_SHELL_POLICY =
  "sandbox allow-scripts allow-forms allow-popups allow-popups-to-escape-sandbox allow-modals allow-downloads; object-src 'none'";
export const FRAME_SHELL_POLICY_FILE = "content-frame-policy.txt";

/** The policy a file of the built client is served with. */
export function policyFor(path: string): string {
  return path === FRAME_SHELL_PATH ? FRAME_SHELL_POLICY : CONTENT_POLICY;
}

/** The shell's messages: it asks for its document once it is ready, and takes one. */
export const FRAME_SHELL_READY = "tovrel:frameShellReady";
export const FRAME_SHELL_DOCUMENT = "tovrel:frameDocument";
