import { useEffect, useRef, useState } from "react";
import { ProviderGlyph } from "../cells/ProviderGlyph";
import { ConfigFieldInput } from "../cells/ConfigFieldInput";
import { initialFieldValues, isFieldVisible, readConfigFields, type FieldValues } from "../cells/configFields";
import { providersApi } from "../lib/api/cells";
import { openExternal } from "../lib/openExternal";
import { errorText } from "../lib/apiFetch";
import type { Cell } from "../lib/types";
import type { AssetType, BrowseItem, SheetProvider } from "./addCellsModel";
import {
  cellForItem,
  chooseFlow,
  connectTarget,
  ConnectWait,
  createItem,
  defaultAudience,
  unsupportedText,
  type Audience,
  type CreateContext,
  type WaitState,
} from "./crud";

export type CrudViewProps = {
  provider: SheetProvider;
  assetType: AssetType;
  orgId: string;
  sceneId: string;
  teamSize: number | null;
  onBack: () => void;
  onRefreshProviders: () => Promise<SheetProvider[] | null | undefined>;
  onCreated: (cell: Cell) => void;
};

const GLYPH = 56;

export function CrudView(props: CrudViewProps) {
  const flow = chooseFlow(props.assetType.crud?.create);
  if (flow === "connect") return <ConnectView {...props} />;
  if (flow === "unsupported") return <UnsupportedFlow {...props} />;
  return <CreateForm {...props} />;
}

function UnsupportedFlow({ provider, assetType, onBack }: CrudViewProps) {
  return (
    <div className="crud-view">
      <ProviderGlyph provider={provider} size={GLYPH} />
      <h3>{assetType.name}</h3>
      <p className="add-cells-note">{unsupportedText(assetType.crud?.create?.method ?? "")}</p>
      <button type="button" onClick={onBack}>
        Back
      </button>
    </div>
  );
}

export function AudienceChoice({ value, onChange, teamSize }: { value: Audience; onChange: (value: Audience) => void; teamSize: number | null }) {
  if (teamSize === 1) return null;
  const option = (own: Audience, title: string, detail: string) => (
    <button type="button" aria-pressed={value === own} className="audience-option" onClick={() => onChange(own)}>
      <span>{title}</span>
      <span className="add-cells-desc">{detail}</span>
    </button>
  );
  return (
    <div className="audience-choice" role="group" aria-label="Who can use this account?">
      <p>Who can use this account?</p>
      {option("mine", "Just me", "Only your own jobs can use it.")}
      {option("shared", "Everyone", "Every member of this workspace.")}
    </div>
  );
}

function ConnectView({ provider, assetType, orgId, teamSize, onBack, onRefreshProviders }: CrudViewProps) {
  const create = assetType.crud?.create;
  const [audience, setAudience] = useState<Audience>(defaultAudience(provider));
  const [state, setState] = useState<WaitState>("idle");
  const refresh = useRef(onRefreshProviders);
  refresh.current = onRefreshProviders;
  const back = useRef(onBack);
  back.current = onBack;
  const [wait] = useState(
    () =>
      new ConnectWait(
        provider.id,
        () => refresh.current(),
        setState,
        () => back.current(),
      ),
  );
  // Leaving the view in any way ends the wait; a late answer then changes nothing.
  useEffect(() => () => wait.stop(), [wait]);

  const connect = () => {
    const { signIn, service } = connectTarget(provider, create);
    void openExternal(providersApi.oauthStartUrl(signIn, orgId, service, audience), { carriesToken: true });
    wait.start();
  };

  const label = state === "waiting" ? "Waiting for browser…" : state === "ended" ? "Reopen browser" : `Connect ${provider.name}`;
  return (
    <div className="crud-view">
      <ProviderGlyph provider={provider} size={GLYPH} />
      <h3>{create?.buttonLabel || `Connect ${provider.name}`}</h3>
      <p>{create?.buttonSubtitle || provider.instructionText || `Sign in with your ${provider.name} account to access your data.`}</p>
      <AudienceChoice value={audience} onChange={setAudience} teamSize={teamSize} />
      <button type="button" className="card-primary" disabled={state === "waiting"} onClick={connect}>
        {label}
      </button>
      {state === "waiting" ? <p className="add-cells-note">Complete the sign-in in your browser. We&apos;ll detect it automatically.</p> : null}
      <button type="button" className="link-button" onClick={onBack}>
        Cancel
      </button>
    </div>
  );
}

function CreateForm({ provider, assetType, orgId, sceneId, teamSize, onBack, onCreated }: CrudViewProps) {
  const create = assetType.crud?.create;
  const fields = readConfigFields(create?.fields);
  const isAccount = assetType.id === "account";
  const [values, setValues] = useState<FieldValues>(() => initialFieldValues(fields));
  const [audience, setAudience] = useState<Audience>(defaultAudience(provider));
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // Once the provider has made the item, pressing again only retries the cell: never a second item.
  const [made, setMade] = useState<BrowseItem | null>(null);

  const submit = async () => {
    if (busy) return;
    setBusy(true);
    setError(null);
    const ctx: CreateContext = { provider, type: assetType, orgId, sceneId };
    try {
      const item = made ?? (await createItem(ctx, values, isAccount ? audience : undefined));
      setMade(item);
      onCreated(await cellForItem(ctx, item));
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="crud-view">
      <ProviderGlyph provider={provider} size={GLYPH} />
      <h3>{create?.buttonLabel || `Add ${assetType.name}`}</h3>
      {create?.buttonSubtitle ? <p>{create.buttonSubtitle}</p> : null}
      <fieldset disabled={made !== null} className="crud-fields">
        {fields
          .filter((field) => isFieldVisible(field, values))
          .map((field) => (
            <ConfigFieldInput
              key={field.id}
              def={field}
              value={values[field.id]}
              provider={provider}
              onChange={(value) => setValues((current) => ({ ...current, [field.id]: value }))}
            />
          ))}
      </fieldset>
      {error ? (
        <p className="add-cells-error" role="alert">
          {error}
        </p>
      ) : null}
      {isAccount ? <AudienceChoice value={audience} onChange={setAudience} teamSize={teamSize} /> : null}
      <button type="button" className="card-primary" disabled={busy} onClick={() => void submit()}>
        {busy ? "Creating…" : create?.buttonLabel || "Create"}
      </button>
      <button type="button" className="link-button" onClick={onBack}>
        Cancel
      </button>
    </div>
  );
}
