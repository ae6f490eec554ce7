// A link out of the app, shared by the conversation's pieces, its markdown and the cards.
import { contentHref } from "../lib/contentAddress";
import { openExternal } from "../lib/openExternal";

const newTab = { target: "_blank", rel: "noopener noreferrer" } as const;

/**
 * A web link that leaves the app: the system browser inside the host, a new tab elsewhere. Its
 * address comes from content, so it never carries a sign-in hand-back, however it is followed.
 */
export function OutsideLink({ href: written, className, children }: { href: string; className?: string; children: React.ReactNode }) {
  const href = contentHref(written);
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
