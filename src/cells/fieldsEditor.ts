// The rules of a cell's settings form: where each value starts, which fields show, what counts as
// a change and what a save sends.
import { DECORATION_KINDS, isFieldVisible, type ConfigField, type FieldOption, type FieldValues } from "./configFields";

/** Select fields for which the service computed options for this cell show exactly those options. */
export function withFieldOptions(fields: readonly ConfigField[], overlay: Record<string, unknown>): ConfigField[] {
  return fields.map((field) => {
    const options = overlay[field.id];
    if (field.type.kind !== "select" || !Array.isArray(options)) return field;
    return { ...field, type: { kind: "select", options: options as FieldOption[] } };
  });
}

export function startValues(fields: readonly ConfigField[], stored: Record<string, unknown>): FieldValues {
  const values: FieldValues = {};
  for (const field of fields) {
    const kind = field.type.kind;
    if (kind === "secret") values[field.id] = "";
    else values[field.id] = stored[field.id] ?? field.defaultValue ?? (kind === "boolean" ? false : "");
  }
  return values;
}

export function shownFields(fields: readonly ConfigField[], values: FieldValues): ConfigField[] {
  return fields.filter((field) => !DECORATION_KINDS.includes(field.type.kind) && isFieldVisible(field, values));
}

export function hasStoredSecret(field: ConfigField, stored: Record<string, unknown>): boolean {
  const value = stored[field.id];
  return field.type.kind === "secret" && value !== undefined && value !== null && value !== "";
}

/** The shown fields whose value moved from where it started, with their new values. */
export function changedFields(fields: readonly ConfigField[], values: FieldValues, stored: Record<string, unknown>): FieldValues {
  const start = startValues(fields, stored);
  const changed: FieldValues = {};
  for (const field of shownFields(fields, values)) if (values[field.id] !== start[field.id]) changed[field.id] = values[field.id];
  return changed;
}

export function nameChange(typed: string, current: string): string | undefined {
  const name = typed.trim();
  return name !== "" && name !== current ? name : undefined;
}

/** The PATCH body: the trimmed name when it changed and the whole stored `fields` with the changes laid over. */
export function settingsPatch(
  fields: readonly ConfigField[],
  values: FieldValues,
  stored: Record<string, unknown>,
  typedName: string,
  currentName: string,
): { name?: string; fields?: Record<string, unknown>; commit: true } | null {
  const changed = changedFields(fields, values, stored);
  const name = nameChange(typedName, currentName);
  const fieldsChanged = Object.keys(changed).length > 0;
  if (!fieldsChanged && name === undefined) return null;
  return {
    ...(name !== undefined ? { name } : {}),
    ...(fieldsChanged ? { fields: { ...stored, ...changed } } : {}),
    commit: true,
  };
}
