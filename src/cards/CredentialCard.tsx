// A credential request in the conversation: the person types what the agent needs and it goes
// straight to the service, never to the agent or the transcript. Values live only in this card's
// memory until the service takes them, and leave only in that one request body.
import { useCallback, useContext, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { ChatApiContext, MemberNamesContext, type Reject } from "../conversationModel/contexts";
import { OutsideLink } from "../ui/OutsideLink";
import type { ToolCall } from "../conversationModel/records";
import { isPlainRecord } from "../lib/records";
import { getServerBase, serviceFetch } from "../lib/server";
import {
  credentialRecord,
  formsFromItems,
  missingRequired,
  onlyAccounts,
  readForms,
  requestBody,
  requestToken,
  securePage,
  type Audience,
  type CredentialField,
  type CredentialForm,
} from "./credentials";

export const CREDENTIAL_FILLED_EVENT = "tovrel:credentialFilled";

type NativeSheet = { postMessage(message: unknown): void };

/** The native shell's own card-entry sheet, when the page runs inside one that offers it. */
export function nativeCredentialSheet(): NativeSheet | undefined {
  const scope = window as unknown as { __TOVREL_NATIVE_CREDENTIAL_SHEET__?: unknown; webkit?: { messageHandlers?: { tovrel?: Partial<NativeSheet> } } };
  const handler = scope.webkit?.messageHandlers?.tovrel;
  return scope.__TOVREL_NATIVE_CREDENTIAL_SHEET__ && typeof handler?.postMessage === "function" ? (handler as NativeSheet) : undefined;
}

const NUMERIC = /^cc-(number|csc|exp)/;

async function readJson(response: Response): Promise<Record<string, unknown>> {
  const body: unknown = await response.json();
  return isPlainRecord(body) ? body : {};
}

export function CredentialRecord({ call, sent }: { call: ToolCall; sent: boolean }) {
  const names = useContext(MemberNamesContext);
  const record = credentialRecord(call, sent, names);
  return (
    <div className="tovrel-chat-cred is-settled" data-tool={call.name} data-status={record.status}>
      {record.text}
    </div>
  );
}

export function CredentialCard({ call, onReject }: { call: ToolCall; onReject?: Reject }) {
  const [sent, setSent] = useState(false);
  if (call.status !== "suspended" || isPlainRecord(call.input?.filled) || sent) return <CredentialRecord call={call} sent={sent} />;
  return <CredentialForms call={call} onReject={onReject} onSent={() => setSent(true)} />;
}

function CredentialForms({ call, onReject, onSent }: { call: ToolCall; onReject?: Reject; onSent: () => void }) {
  const api = useContext(ChatApiContext);
  const input = call.input ?? {};
  const token = requestToken(input.collect_token);
  const canFill = Boolean(api && token);
  const secure = securePage(input.collect_url, api?.baseUrl || getServerBase());
  const why = typeof input.why === "string" ? input.why : "";

  const [loaded, setLoaded] = useState<CredentialForm[] | undefined>(undefined);
  const [sceneName, setSceneName] = useState<string | undefined>(undefined);
  const [typed, setTyped] = useState<Record<string, string>[]>([]);
  const [picked, setPicked] = useState<Audience | undefined>(undefined);
  const [error, setError] = useState("");
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);

  const base = api?.baseUrl ?? "";
  const authToken = api?.authToken ?? "";
  const onRefresh = api?.onRefresh;
  const address = token ? `${base}/api/credential-requests/${encodeURIComponent(token)}` : "";

  const settle = useCallback(() => {
    onSent();
    onRefresh?.();
  }, [onSent, onRefresh]);

  useEffect(() => {
    if (!canFill) return;
    let live = true;
    serviceFetch(address, { headers: { Authorization: `Bearer ${authToken}` } })
      .then(async (response) => {
        const body = await readJson(response);
        if (!live) return;
        if (!response.ok) return setError(typeof body.error === "string" && body.error ? body.error : "Could not load this request.");
        if (body.status === "filled") return settle();
        setLoaded(readForms(body.forms));
        if (isPlainRecord(body.scene) && typeof body.scene.name === "string") setSceneName(body.scene.name);
      })
      .catch(() => {
        if (live) setError("Could not load this request.");
      });
    return () => {
      live = false;
    };
    // Loaded once per card: a new token would be a new request and a new card.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [canFill, address]);

  useEffect(() => {
    if (!canFill) return;
    const filled = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      const from = isPlainRecord(detail) ? detail.token : undefined;
      if (from === undefined || from === null || from === token) settle();
    };
    window.addEventListener(CREDENTIAL_FILLED_EVENT, filled);
    return () => window.removeEventListener(CREDENTIAL_FILLED_EVENT, filled);
  }, [canFill, token, settle]);

  const forms = loaded ?? (canFill ? undefined : formsFromItems(input.items));
  const native = canFill && forms?.some((form) => form.kind === "card") ? nativeCredentialSheet() : undefined;
  const audience = picked ?? forms?.find((form) => form.audience)?.audience;
  const blocked = !forms || missingRequired(forms, typed);
  const accountsOnly = forms ? onlyAccounts(forms) : false;

  const submit = async () => {
    if (!canFill || !forms || blocked || savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    setError("");
    try {
      const response = await serviceFetch(address, {
        method: "POST",
        headers: { Authorization: `Bearer ${authToken}`, "Content-Type": "application/json" },
        body: JSON.stringify(requestBody(forms, typed, picked)),
      });
      if (response.ok) {
        // A saved secret is saved whatever the body says; reading it could only invite a resend.
        setTyped([]);
        settle();
        return;
      }
      let message = "That did not work.";
      try {
        const body = await readJson(response);
        if (typeof body.error === "string" && body.error) message = body.error;
      } catch {
        // an unreadable refusal keeps the general words
      }
      setError(message);
    } catch {
      setError("Could not reach the server.");
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const type = (formIndex: number, key: string, value: string) =>
    setTyped((was) => {
      const next = [...was];
      next[formIndex] = { ...next[formIndex], [key]: value };
      return next;
    });

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" || event.nativeEvent.isComposing) return;
    event.preventDefault();
    void submit();
  };

  return (
    <div className="tovrel-chat-cred" data-tool={call.name}>
      <div className="tovrel-chat-cred-head">
        <span className="tovrel-chat-draft-chip is-amber">Credential</span>
        {why && <span className="tovrel-chat-cred-why">{why}</span>}
      </div>
      {!forms && !error && <div className="tovrel-chat-cred-note">Loading…</div>}
      {forms?.length === 0 && !error && (
        <div className="tovrel-chat-cred-note">
          {Array.isArray(input.items) ? "This request has nothing to fill: the agent asked for no usable item." : "Open the secure page to fill it."}
        </div>
      )}
      {native ? (
        <button type="button" className="tovrel-chat-cred-native" onClick={() => native.postMessage({ action: "fillCredentials", token })}>
          Enter card
        </button>
      ) : (
        forms?.map((form, formIndex) => (
          <div key={formIndex} className="tovrel-chat-cred-form" data-kind={form.kind}>
            <div className="tovrel-chat-cred-title">{form.title}</div>
            {form.why && <div className="tovrel-chat-cred-why">{form.why}</div>}
            {form.fields.map((field) => (
              <FieldInput
                key={field.key}
                field={field}
                formTitle={form.title}
                value={typed[formIndex]?.[field.key] ?? ""}
                disabled={!canFill}
                onChange={(value) => type(formIndex, field.key, value)}
                onKeyDown={onKeyDown}
              />
            ))}
          </div>
        ))
      )}
      {!native && forms?.some((form) => form.audience) && (
        <div className="tovrel-chat-cred-audience" role="group" aria-label="Who can use it">
          <span>Who can use it</span>
          {(
            [
              ["mine", "Just me"],
              ["shared", "The team"],
            ] as const
          ).map(([value, label]) => (
            <button key={value} type="button" aria-pressed={audience === value} className={audience === value ? "is-on" : undefined} onClick={() => setPicked(value)}>
              {label}
            </button>
          ))}
        </div>
      )}
      {error && (
        <div className="tovrel-chat-draft-error" role="alert">
          {error}
        </div>
      )}
      <div className="tovrel-chat-cred-actions">
        {forms && forms.length > 0 && canFill && !native && (
          <button type="button" className="tovrel-chat-tool-approve" disabled={saving || blocked} onClick={() => void submit()}>
            {accountsOnly ? (saving ? "Connecting…" : "Connect") : saving ? "Saving…" : "Save"}
          </button>
        )}
        {secure && (
          <OutsideLink href={secure} className="tovrel-chat-cred-secure">
            {canFill ? "Open a secure page instead" : "Open the secure page to fill it"}
          </OutsideLink>
        )}
        {!canFill && !secure && <span className="tovrel-chat-cred-note">Fill it in the Tovrel app, where this job is open.</span>}
        {onReject && (
          <button type="button" className="tovrel-chat-tool-reject" onClick={() => void onReject(call.id)}>
            Not now
          </button>
        )}
      </div>
      <div className="tovrel-chat-cred-note">
        {accountsOnly
          ? "You can disconnect it any time."
          : `Saved to ${sceneName ?? "this scene"}, ${audience === "mine" ? "for you only" : "for everyone here"}.`}
      </div>
    </div>
  );
}

function FieldInput(props: {
  field: CredentialField;
  formTitle: string;
  value: string;
  disabled: boolean;
  onChange: (value: string) => void;
  onKeyDown: (event: KeyboardEvent<HTMLInputElement>) => void;
}) {
  const { field, formTitle } = props;
  const autocomplete = field.autocomplete ?? (field.hidden ? "new-password" : "off");
  const showLabel = field.label !== formTitle;
  // No name and no form around it: the value must never leave by a native form submission.
  const box = (
    <input
      type={field.hidden ? "password" : "text"}
      autoComplete={autocomplete}
      inputMode={NUMERIC.test(autocomplete) ? "numeric" : undefined}
      spellCheck={false}
      placeholder={field.placeholder}
      aria-label={showLabel ? undefined : field.label}
      disabled={props.disabled}
      value={props.value}
      onChange={(event) => props.onChange(event.target.value)}
      onKeyDown={props.onKeyDown}
    />
  );
  return showLabel ? (
    <label className="tovrel-chat-cred-field">
      <span>{field.label}</span>
      {box}
    </label>
  ) : (
    <div className="tovrel-chat-cred-field">{box}</div>
  );
}
