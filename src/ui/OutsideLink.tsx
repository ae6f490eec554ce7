// A link out of the app, shared by the conversation's pieces, its markdown and the cards.
import { openExternal } from "../lib/openExternal";

const newTab = { target: "_blank", rel: "noopener noreferrer" } as const;

/** A web link that leaves the app: the system browser inside the host, a new tab elsewhere. */
export function OutsideLink({ href, className, children }: { href: string; className?: string; children: React.ReactNode }) {
  return (
    <a
      href={href}
      className={className}
      {...newTab}
      referrerPolicy="no-referrer"
      onClick={(event) => {
        event.preventDefault();
        void openExternal(href);
      }}
    >
      {children}
    </a>
  );
}
