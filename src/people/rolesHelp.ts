import { openExternal } from "../lib/openExternal";

const ROLES_HELP_URL = "https://tovrel.com/help/roles";

export function openRolesHelp(): void {
  openExternal(ROLES_HELP_URL).catch((error: unknown) => console.warn("[opener]", error));
}
