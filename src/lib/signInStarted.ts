// Set in this tab when the client sends the person to sign in; the tab's own storage, so a
// window that content opened, or an address typed or dragged into a new tab, never has it.
const SIGN_IN_STARTED_KEY = "tovrel.signInStarted";

/** Remembers that this client sent the person to sign in, so the hand-back that comes of it is theirs. */
export function noteSignInStarted(): void {
  try {
    sessionStorage.setItem(SIGN_IN_STARTED_KEY, "1");
  } catch {
    // Without session storage, a hand-back is asked about as one nobody here started.
  }
}

/** Whether this tab started a sign-in whose hand-back has not come yet. */
export function signInStartedHere(): boolean {
  try {
    return sessionStorage.getItem(SIGN_IN_STARTED_KEY) !== null;
  } catch {
    return false;
  }
}

/** The same, forgetting it: a started sign-in covers one hand-back only. */
export function takeSignInStarted(): boolean {
  const started = signInStartedHere();
  try {
    sessionStorage.removeItem(SIGN_IN_STARTED_KEY);
  } catch {
    // Nothing was stored.
  }
  return started;
}
