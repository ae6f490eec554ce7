// The settings a provider's cell type declares, and the two rules every form of them applies.

export type FieldOption = { value: string; label: string };

export type ConfigFieldType = {
  kind: string;
  title?: string;
  subtitle?: string;
  symbol?: string;
  color?: string;
  provider?: string;
  service?: string;
  options?: FieldOption[];
  min?: number;
  max?: number;
  placeholder?: string;
};

export type ConfigField = {
  id: string;
  label: string;
  description?: string;
  required?: boolean;
  defaultValue?: unknown;
  visibleWhen?: { field: string; value: string };
  type: ConfigFieldType;
};

export type FieldValues = Record<string, unknown>;

/** Kinds that decorate or link and hold no value of their own. */
export const DECORATION_KINDS: readonly string[] = ["header", "provider_icon", "icon", "oauth"];

/** A value as the text a field shows or compares: missing values are "". */
export function fieldText(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return JSON.stringify(value) ?? "";
}

export function isFieldVisible(field: ConfigField, values: FieldValues): boolean {
  const rule = field.visibleWhen;
  if (!rule) return true;
  return fieldText(values[rule.field]) === rule.value;
}

export function initialFieldValues(fields: readonly ConfigField[]): FieldValues {
  const values: FieldValues = {};
  for (const field of fields) {
    if (field.defaultValue !== undefined && field.defaultValue !== null) values[field.id] = field.defaultValue;
    else if (field.type?.kind === "boolean") values[field.id] = false;
  }
  return values;
}

/** Only well-formed field declarations from the service are drawn; anything else is skipped. */
export function readConfigFields(raw: unknown): ConfigField[] {
  if (!Array.isArray(raw)) return [];
  return raw.filter(
    (entry): entry is ConfigField =>
      entry !== null &&
      typeof entry === "object" &&
      typeof (entry as ConfigField).id === "string" &&
      typeof (entry as ConfigField).type === "object" &&
      (entry as ConfigField).type !== null &&
      typeof (entry as ConfigField).type.kind === "string",
  );
}
