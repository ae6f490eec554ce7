// Placeholder: the shortcuts dialog comes with the keymap; it is closed until then.
export function KeyboardShortcutsDialog() {
  return null;
}
