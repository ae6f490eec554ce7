import { useEffect, useState } from "react";
import { getServerBase } from "./server";
import { DEFAULT_SIGN_IN_OPTIONS, fetchServerConfig, signInOptionsOf, withoutTrailingSlash, type SignInOptions } from "./signIn";

/** The sign-in options of the server being typed: every new text asks again, older answers are dropped. */
export function useSignInOptions(server: string): SignInOptions {
  const [answer, setAnswer] = useState<{ server: string; options: SignInOptions } | null>(null);
  useEffect(() => {
    let current = true;
    void fetchServerConfig(server).then((config) => {
      if (current) setAnswer({ server, options: signInOptionsOf(config) });
    });
    return () => {
      current = false;
    };
  }, [server]);
  return answer !== null && answer.server === server ? answer.options : DEFAULT_SIGN_IN_OPTIONS;
}

export type ServerFlags = { offerTovrelCloud: boolean; openSignUp: boolean };

const DEFAULT_SERVER_FLAGS: ServerFlags = { offerTovrelCloud: true, openSignUp: true };

// A server's configuration is read once per page: it decides what the account screens offer and
// does not change while the page lives.
const serverFlags = new Map<string, Promise<ServerFlags>>();

function flagsOf(key: string): Promise<ServerFlags> {
  let pending = serverFlags.get(key);
  if (!pending) {
    pending = fetchServerConfig(key).then((config) => ({
      offerTovrelCloud: config.offerTovrelCloud !== false,
      openSignUp: config.openSignUp !== false,
    }));
    serverFlags.set(key, pending);
  }
  return pending;
}

export function useServerConfig(server: string = getServerBase()): ServerFlags {
  const key = withoutTrailingSlash(server);
  const [loaded, setLoaded] = useState<{ key: string; flags: ServerFlags } | null>(null);
  useEffect(() => {
    let current = true;
    void flagsOf(key).then((flags) => {
      if (current) setLoaded({ key, flags });
    });
    return () => {
      current = false;
    };
  }, [key]);
  return loaded !== null && loaded.key === key ? loaded.flags : DEFAULT_SERVER_FLAGS;
}
