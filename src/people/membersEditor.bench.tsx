import { bench, describe } from "vitest";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { setCurrentUserId, setServerBase, setSessionToken } from "../lib/server";
import { jsonResponse, requestUrl } from "../lib/testSupport";
import { ContextMenuProvider } from "../ui/ContextMenuProvider";
import { MembersEditor } from "./MembersEditor";

// The members editor of a scene with n people (and a world roster of n more): from mounting to its
// rows, and from one keystroke in the field to the world members that match it.

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
setServerBase("http://svc.test");
setSessionToken("T");
setCurrentUserId("usr_0");

const ROLES = ["owner", "admin", "member", "viewer"];
const people = (n: number, from: number, sceneId: string) =>
  Array.from({ length: n }, (_, i) => ({
    id: `mem_${sceneId}_${from + i}`,
    user_id: `usr_${from + i}`,
    scene_id: sceneId,
    name: `Person ${from + i}`,
    email: `p${from + i}@x.io`,
    github_username: `p${from + i}`,
    role: ROLES[i % ROLES.length],
  }));

let size = 50;
globalThis.fetch = ((input: RequestInfo | URL) => {
  const url = new URL(requestUrl(input));
  return Promise.resolve(jsonResponse(url.search.includes("inherited") ? people(size, size, "w") : people(size, 0, "s")));
});

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

async function mounted(n: number) {
  size = n;
  const host = document.body.appendChild(document.createElement("div"));
  const root = createRoot(host);
  await act(async () => {
    root.render(
      <ContextMenuProvider>
        <MembersEditor sceneId="s" inheritsWorldRoles />
      </ContextMenuProvider>,
    );
    await flush();
  });
  if (host.querySelectorAll(".members-list .member-row").length !== n) throw new Error(`expected ${n} rows`);
  return {
    host,
    done: () => {
      act(() => root.unmount());
      host.remove();
    },
  };
}

// The prototype's setter, as typing does: React's own tracker on the element would hide a plain assignment.
// eslint-disable-next-line @typescript-eslint/unbound-method
const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;

for (const n of [50, 2000]) {
  describe(`members editor of ${n} people`, () => {
    bench("first render to its rows", async () => (await mounted(n)).done());

    // One editor stays mounted for every keystroke of this size.
    let view: Promise<Awaited<ReturnType<typeof mounted>>> | null = null;
    let turn = 0;
    bench("keystroke to the matching world members", async () => {
      const { host } = await (view ??= mounted(n));
      const field = host.querySelector("input")!;
      turn += 1;
      act(() => {
        setValue.call(field, `Person ${n + (turn % 9) + 1}`);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      });
      if (!host.querySelector('[aria-label="World members"]')) throw new Error("no world members shown");
    });
  });
}
