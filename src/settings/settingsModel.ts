// Pure rules of the settings model: what a scene's fields read as, and how typed text is cleaned.
import type { Scene } from "../lib/types";

export type ApprovalRule = { tool: string; field?: string; prefix?: string; added_at?: string; [key: string]: unknown };

export type SettingsValues = {
  name: string;
  handle: string;
  description: string;
  visible: boolean;
  membersCanHide: boolean;
  notify: boolean;
  approve: boolean;
  rules: ApprovalRule[];
};

export function settingsOf(scene: Scene): Record<string, unknown> {
  const settings = scene.settings;
  return settings && typeof settings === "object" && !Array.isArray(settings) ? (settings) : {};
}

function isRule(entry: unknown): entry is ApprovalRule {
  return !!entry && typeof entry === "object" && typeof (entry as { tool?: unknown }).tool === "string" && (entry as { tool: string }).tool !== "";
}

/** Every stored entry, valid or not: a removal must hand back what it does not show. */
export function storedRules(scene: Scene): unknown[] {
  const rules = settingsOf(scene).approvalRules;
  return Array.isArray(rules) ? rules : [];
}

export function valuesOf(scene: Scene): SettingsValues {
  const settings = settingsOf(scene);
  return {
    name: scene.name ?? "",
    handle: scene.slug ?? "",
    description: scene.description ?? "",
    visible: scene.is_visible_to_org ?? true,
    membersCanHide: settings.privateScenes !== "admins",
    notify: scene.notify_on_complete ?? true,
    approve: typeof settings.requireApproval === "boolean" ? settings.requireApproval : true,
    rules: storedRules(scene).filter(isRule),
  };
}

/** Lower case, trimmed, one "-" for each run of white space. */
export function cleanHandle(text: string): string {
  return text.trim().toLowerCase().replace(/\s+/g, "-");
}

/**
 * The stored list without the shown rule at `index`: entries the client does not show (no tool)
 * stay where they were, so a removal never drops what another client wrote.
 */
export function withoutRule(stored: readonly unknown[], index: number): unknown[] {
  let shown = -1;
  return stored.filter((entry) => {
    if (!isRule(entry)) return true;
    shown += 1;
    return shown !== index;
  });
}

export function ruleTitle(rule: ApprovalRule): string {
  return rule.prefix ? `${rule.tool} · ${rule.prefix} …` : rule.tool;
}

export function ruleSub(rule: ApprovalRule, formatDate: (date: Date) => string = (d) => d.toLocaleDateString()): string {
  const what = rule.prefix ? `Commands starting with "${rule.prefix}"` : "Any call";
  const added = rule.added_at ? new Date(rule.added_at) : null;
  return added && !Number.isNaN(added.getTime()) ? `${what} · added ${formatDate(added)}` : what;
}
