import { useEffect, useState } from "react";
import { blueprintAttempt, setupTokenFrom } from "../lib/accounts";
import { blueprintsApi } from "../lib/api/people";
import { replaceLocation } from "../lib/navigation";

// Turns an example into the user's own scene right after sign-up. The request id survives
// retries and reloads so the service can tell a repeated request from a new one.

const SCENE_PATH = /^\/[a-z0-9-]+\/[a-z0-9-]+$/;

const inFlight = new Map<string, Promise<{ path: string }>>();

function startBlueprintCopy(id: string, userId: string, requestId: string): Promise<{ path: string }> {
  const key = `${userId}:${id}:${requestId}`;
  let pending = inFlight.get(key);
  if (!pending) {
    pending = blueprintsApi.use(id, requestId, setupTokenFrom(window.location.href));
    inFlight.set(key, pending);
    // Only requests still in flight are shared: a settled answer that did not lead to a scene must
    // not be handed to the next attempt again.
    const forget = () => inFlight.delete(key);
    pending.then(forget, forget);
  }
  return pending;
}

export function BlueprintPage({ id, userId }: { id: string; userId: string }) {
  const [failed, setFailed] = useState(false);
  const [attempt, setAttempt] = useState(0);

  useEffect(() => {
    let shown = true;
    const { requestId, clear } = blueprintAttempt(userId, id);
    startBlueprintCopy(id, userId, requestId).then(
      (answer) => {
        if (!shown) return;
        if (typeof answer?.path !== "string" || !SCENE_PATH.test(answer.path)) {
          console.warn("[blueprint]", "Invalid scene address");
          setFailed(true);
          return;
        }
        clear();
        replaceLocation(answer.path);
      },
      (failure: unknown) => {
        console.warn("[blueprint]", failure);
        if (shown) setFailed(true);
      },
    );
    return () => {
      shown = false;
    };
  }, [id, userId, attempt]);

  return (
    <main className="blueprint-page">
      <div className="blueprint-inner">
        {failed ? (
          <>
            <h1 className="blueprint-title">Let’s try that again.</h1>
            <p className="blueprint-status">We couldn’t finish opening your copy. Your sign-in is saved.</p>
            <button
              type="button"
              className="card-primary blueprint-retry"
              onClick={() => {
                setFailed(false);
                setAttempt((count) => count + 1);
              }}
            >
              Try again
            </button>
            <a className="blueprint-back" href={`/blueprints/${encodeURIComponent(id)}`}>
              Back to the example
            </a>
          </>
        ) : (
          <>
            <h1 className="blueprint-title">Making this scene yours.</h1>
            <p className="blueprint-status">Preparing your scene and sample data…</p>
          </>
        )}
      </div>
    </main>
  );
}
