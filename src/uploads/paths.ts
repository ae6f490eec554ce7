// Which relative paths may become archive entries.

// eslint-disable-next-line no-control-regex -- control characters are exactly what is refused
const CONTROL = /[\u0000-\u001f\u007f]/;

/**
 * A path that unpacks where it says: no empty, "." or ".." segment (which would climb out of the
 * folder or collapse into another entry), no backslash (a separator elsewhere) and no control
 * characters (which some tools print raw).
 */
export function isSafeRelativePath(path: string): boolean {
  if (path.includes("\\") || CONTROL.test(path)) return false;
  return path.split("/").every((segment) => segment !== "" && segment !== "." && segment !== "..");
}
