import { ScriptedFrame } from "../ui/ScriptedFrame";

// A kept view is someone's HTML document: it runs only inside its own frame, which may run
// scripts but gets an opaque origin, no delegated permissions and no referrer.
export function StoredView({ html, title }: { html: string; title: string }) {
  return <ScriptedFrame className="stored-view" title={title} html={html} sandbox="allow-scripts" referrerPolicy="no-referrer" />;
}
