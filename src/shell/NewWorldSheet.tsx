import { useEffect, useRef, useState, type CSSProperties } from "react";
import { scenesApi } from "../lib/api/scenes";
import { iconsApi } from "../lib/api/search";
import { errorText } from "../lib/apiFetch";
import type { Scene } from "../lib/types";
import { SceneIcon } from "../icons/Icon";
import { CardFooter, SheetCard } from "../ui/SheetCard";

const SUGGEST_AFTER_MS = 500;
const ITEM = { id: "new-world" };

function NewWorldForm({ onCreated }: { onCreated: (world: Scene) => void }) {
  const [name, setName] = useState("");
  const [icon, setIcon] = useState("building.2");
  const [tint, setTint] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const chosen = useRef(false);

  useEffect(() => {
    const trimmed = name.trim();
    if (chosen.current || trimmed.length < 2) return;
    const timer = setTimeout(() => {
      iconsApi.suggest(trimmed, "organization").then(
        (answer) => {
          if (chosen.current || !answer || typeof answer !== "object") return;
          const { icon: suggested, tint: suggestedTint } = answer as { icon?: unknown; tint?: unknown };
          if (typeof suggested === "string" && suggested) setIcon(suggested);
          if (typeof suggestedTint === "string" && suggestedTint) setTint(suggestedTint);
        },
        () => undefined,
      );
    }, SUGGEST_AFTER_MS);
    return () => clearTimeout(timer);
  }, [name]);

  const submit = async () => {
    const trimmed = name.trim();
    if (!trimmed || busy) return;
    setBusy(true);
    setError(null);
    try {
      const fields: Record<string, unknown> = { name: trimmed, iconName: icon };
      if (tint) fields.tint = tint;
      onCreated(await scenesApi.create(fields));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const glyphStyle: CSSProperties = tint
    ? { background: `color-mix(in srgb, ${tint} 18%, transparent)`, color: tint }
    : { background: "var(--color-surface-elevated)", color: "var(--color-accent)" };

  return (
    <form
      className="new-world-form"
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <button
        type="button"
        className="new-world-glyph"
        title="Icon & color"
        aria-label="Icon and color"
        style={{ width: 88, height: 88, borderRadius: 20, ...glyphStyle }}
        onClick={() => {
          chosen.current = true;
        }}
      >
        <SceneIcon name={icon} size={32} />
      </button>
      <label className="new-world-label">
        Name
        <input autoFocus spellCheck={false} placeholder="World name" value={name} onChange={(event) => setName(event.target.value)} />
      </label>
      {error ? <p className="error">{error}</p> : null}
      <CardFooter>
        <button type="submit" className="card-primary" disabled={!name.trim() || busy}>
          {busy ? "Creating…" : "Create world"}
        </button>
      </CardFooter>
    </form>
  );
}

export function NewWorldSheet({ open, onClose, onCreated }: { open: boolean; onClose: () => void; onCreated: (world: Scene) => void }) {
  return (
    <SheetCard item={open ? ITEM : null} title="New world" size="form" onClose={onClose}>
      {(item) => <NewWorldForm key={item.id} onCreated={onCreated} />}
    </SheetCard>
  );
}
