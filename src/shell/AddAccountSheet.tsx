import { useState, type FormEvent } from "react";
import { addAccount } from "../lib/accounts";
import { DEFAULT_SERVER } from "../lib/server";
import { CardFooter, SheetCard } from "../ui/SheetCard";

const ITEM = { id: "add-account" };

function cloudHost(): string {
  try {
    return new URL(DEFAULT_SERVER).host;
  } catch {
    return DEFAULT_SERVER;
  }
}

/** Adds another server to the account list and opens its sign-in. */
export function AddAccountSheet({ open, offerTovrelCloud, onClose }: { open: boolean; offerTovrelCloud: boolean; onClose: () => void }) {
  return (
    <SheetCard item={open ? ITEM : null} title="Add account" size="form" onClose={onClose}>
      {() => <AddAccountForm offerTovrelCloud={offerTovrelCloud} />}
    </SheetCard>
  );
}

function AddAccountForm({ offerTovrelCloud }: { offerTovrelCloud: boolean }) {
  const [text, setText] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setError(null);
    setBusy(true);
    try {
      await addAccount(text, offerTovrelCloud ? cloudHost() : null);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
      setBusy(false);
    }
  };

  return (
    <form className="add-account" onSubmit={(event) => void submit(event)}>
      <div className="add-account-body">
        <label className="add-account-label" htmlFor="add-account-server">
          Server
        </label>
        <input
          id="add-account-server"
          className="add-account-input"
          type="text"
          inputMode="url"
          autoFocus
          spellCheck={false}
          autoCapitalize="off"
          autoCorrect="off"
          autoComplete="off"
          placeholder={offerTovrelCloud ? `${cloudHost()}, or your own server's address` : "Your server's address"}
          value={text}
          onChange={(event) => setText(event.target.value)}
        />
        <p className="add-account-hint">You sign in on that server next.</p>
        {error ? (
          <p className="add-account-error" role="alert">
            {error}
          </p>
        ) : null}
      </div>
      <CardFooter>
        <button type="submit" className="card-primary" disabled={busy}>
          {busy ? "Checking…" : "Continue"}
        </button>
      </CardFooter>
    </form>
  );
}
