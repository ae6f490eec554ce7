import { useEffect, useRef, useState } from "react";
import flameUrl from "../assets/tovrel-flame.png";
import { serverName } from "../lib/accounts";
import { noteSignInStarted } from "../lib/handoff";
import { hostErrorText, invokeHost, isDesktopHost } from "../lib/host";
import { openLocation } from "../lib/navigation";
import { DEFAULT_SERVER, getServerBase, setServerBase, setSessionToken } from "../lib/server";
import { useSignInOptions } from "../lib/serverConfig";
import {
  browserSignInUrl,
  devSignIn,
  isHttpAddress,
  offersDevSignIn,
  SERVER_ADDRESS_ERROR,
  type SignInMethod,
} from "../lib/signIn";

/**
 * The sign-in page of the desktop host. `onAuthed` runs the gate's check after a token is stored;
 * when it settles with the page still shown (the service refused the token), the page can be used
 * again.
 */
export function SignInPage({ onAuthed }: { onAuthed: () => unknown }) {
  const [server, setServer] = useState(getServerBase);
  const [serverShown, setServerShown] = useState(() => getServerBase() !== DEFAULT_SERVER);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const { offered, byEmail, openSignUp } = useSignInOptions(server);
  const devOffered = offersDevSignIn(server);

  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const commitServer = (): boolean => {
    if (!isHttpAddress(server)) return false;
    setServerBase(server);
    return true;
  };

  /** Commits the server and marks the page busy; false when the typed server cannot be used. */
  const beginAttempt = (): boolean => {
    const committed = commitServer();
    setError(committed ? null : SERVER_ADDRESS_ERROR);
    if (committed) setBusy(true);
    return committed;
  };

  const finishSignIn = async (token: string) => {
    setSessionToken(token);
    await onAuthed();
    if (mounted.current) setBusy(false);
  };

  const signInWith = async (method: SignInMethod) => {
    if (!beginAttempt()) return;
    if (!isDesktopHost()) {
      noteSignInStarted();
      openLocation(browserSignInUrl(method));
      return;
    }
    let token: unknown;
    try {
      token = await invokeHost("oauth_login", { server: getServerBase(), provider: method });
    } catch (failure) {
      setError(hostErrorText(failure));
      setBusy(false);
      return;
    }
    if (typeof token !== "string") {
      setError("The desktop host answered no session token.");
      setBusy(false);
      return;
    }
    await finishSignIn(token);
  };

  const signInAsDeveloper = async () => {
    if (!beginAttempt()) return;
    let token: string;
    try {
      token = await devSignIn(server);
    } catch (failure) {
      setError(`Dev login: ${hostErrorText(failure)}`);
      setBusy(false);
      return;
    }
    setBusy(false);
    await finishSignIn(token);
  };

  return (
    <div className="signin-page">
      <main className="signin-main">
        <div className="signin-form fade-in">
          <img className="signin-flame" src={flameUrl} alt="Tovrel" />
          <h1 className="signin-title">Sign in.</h1>
          <div className="signin-methods">
            {offered.map((provider) => (
              <button
                key={provider.id}
                type="button"
                className="signin-btn secondary"
                disabled={busy}
                onClick={() => void signInWith(provider.id)}
              >
                {provider.label}
              </button>
            ))}
            {offered.length > 0 && byEmail ? (
              <div className="signin-divider">
                <span>or</span>
              </div>
            ) : null}
            {byEmail ? (
              <button type="button" className="signin-btn primary" disabled={busy} onClick={() => void signInWith("email")}>
                Continue with email
              </button>
            ) : null}
            {devOffered ? (
              <button type="button" className="signin-btn secondary" disabled={busy} onClick={() => void signInAsDeveloper()}>
                Dev sign-in (localhost)
              </button>
            ) : null}
          </div>
          {error ? (
            <p className="signin-error" role="alert">
              {error}
            </p>
          ) : null}
          <p className="signin-note">
            {openSignUp ? "New to Tovrel? Any of these creates your account." : "Accounts on this server are by invitation."}
          </p>
          <div className="signin-server">
            {serverShown ? (
              <label className="signin-field">
                <span className="signin-caption">Server URL</span>
                <input
                  type="text"
                  inputMode="url"
                  spellCheck={false}
                  autoComplete="off"
                  autoCapitalize="off"
                  autoCorrect="off"
                  value={server}
                  onChange={(event) => setServer(event.target.value)}
                  onBlur={() => void commitServer()}
                />
              </label>
            ) : (
              <button type="button" className="signin-change" onClick={() => setServerShown(true)}>
                Self-hosted? Change server
              </button>
            )}
          </div>
        </div>
      </main>
      <footer className="signin-foot">
        <span>Tovrel</span>
        <span>{serverName(server)}</span>
      </footer>
    </div>
  );
}
