import { Icon } from "../icons/Icon";
import { providersApi } from "../lib/api/cells";
import { openExternal } from "../lib/openExternal";
import { hexColor } from "../ui/colors";
import { fieldText, type ConfigField } from "./configFields";
import { ProviderGlyph, type Provider } from "./ProviderGlyph";

export type ConfigFieldInputProps = {
  def: ConfigField;
  value: unknown;
  onChange: (value: unknown) => void;
  provider?: Provider;
};

const LIMITED = ["code", "file", "asset", "asset_multi", "view_select"];

function Label({ def, required = def.required }: { def: ConfigField; required?: boolean }) {
  return (
    <label className="config-field-label" htmlFor={def.id}>
      {def.label}
      {required ? " *" : ""}
    </label>
  );
}

function Help({ def }: { def: ConfigField }) {
  return def.description ? <p className="config-field-help">{def.description}</p> : null;
}

/** One declared field, drawn by its kind; the form around it owns the values. */
export function ConfigFieldInput({ def, value, onChange, provider }: ConfigFieldInputProps) {
  const type = def.type;
  const kind = type.kind;
  const text = fieldText(value);
  const placeholder = typeof type.placeholder === "string" ? type.placeholder : "";
  const common = { id: def.id, spellCheck: false, autoComplete: "off" } as const;

  if (kind === "header")
    return (
      <div className="config-field config-field-header">
        <div className="config-field-title">{type.title}</div>
        {type.subtitle ? <div className="config-field-subtitle">{type.subtitle}</div> : null}
      </div>
    );
  if (kind === "provider_icon") return provider ? <ProviderGlyph provider={provider} size={56} /> : null;
  if (kind === "icon")
    return (
      <span className="config-field-icon" style={{ color: hexColor(type.color) ?? "var(--color-accent)" }}>
        <Icon name={type.symbol} size={32} />
      </span>
    );
  if (kind === "oauth") {
    const target = type.provider ?? "";
    return (
      <div className="config-field">
        <Label def={def} />
        <button
          type="button"
          className="config-field-connect"
          onClick={() => void openExternal(providersApi.oauthStartUrl(target, "", type.service))}
        >
          Connect {target}
        </button>
        <Help def={def} />
      </div>
    );
  }
  let input;
  if (LIMITED.includes(kind)) {
    return (
      <div className="config-field">
        <Label def={def} required={false} />
        <input {...common} type="text" value={text} placeholder={`(${kind} field — limited support)`} onChange={(e) => onChange(e.target.value)} />
        <Help def={def} />
      </div>
    );
  } else if (kind === "boolean") {
    const on = value === true;
    input = (
      <button {...common} type="button" role="switch" aria-checked={on} className={on ? "config-switch on" : "config-switch"} onClick={() => onChange(!on)}>
        <span className="config-switch-knob" />
      </button>
    );
  } else if (kind === "select") {
    const hasDefault = def.defaultValue !== undefined && def.defaultValue !== null;
    input = (
      <select {...common} value={text} onChange={(e) => onChange(e.target.value)}>
        {hasDefault ? null : <option value="">Select…</option>}
        {(type.options ?? []).map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    );
  } else if (kind === "number") {
    input = (
      <input
        {...common}
        type="number"
        min={type.min}
        max={type.max}
        value={text}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value === "" ? null : Number(e.target.value))}
      />
    );
  } else if (kind === "secret") {
    input = (
      <input {...common} type="password" autoComplete="new-password" value={text} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    );
  } else {
    input = <input {...common} type={kind === "url" ? "url" : "text"} value={text} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />;
  }
  return (
    <div className="config-field">
      <Label def={def} />
      {input}
      <Help def={def} />
    </div>
  );
}
