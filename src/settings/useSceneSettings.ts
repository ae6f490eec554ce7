import { useCallback, useMemo, useRef, useState } from "react";
import { errorText } from "../lib/apiFetch";
import { scenesApi } from "../lib/api/scenes";
import type { Scene } from "../lib/types";
import { replaceSceneSlug, slugsOfPath } from "../lib/urlState";
import { cleanHandle, settingsOf, storedRules, valuesOf, withoutRule, type SettingsValues } from "./settingsModel";

type Saved = { name: string; handle: string; description: string };

export type SceneSettingsModel = SettingsValues & {
  error: string | null;
  setError: (error: string | null) => void;
  setName: (text: string) => void;
  commitName: (text: string) => void;
  revertName: () => void;
  setHandle: (text: string) => void;
  commitHandle: (text: string) => void;
  revertHandle: () => void;
  setDescription: (text: string) => void;
  commitDescription: (text: string) => void;
  setVisible: (on: boolean) => void;
  setMembersCanHide: (on: boolean) => void;
  setNotify: (on: boolean) => void;
  setApprove: (on: boolean) => void;
  removeRule: (index: number) => void;
  saveIdentity: (change: Record<string, unknown>) => void;
};

/**
 * The settings of one scene as the sheet edits them. Saves run one at a time and each builds on
 * the last answer the service accepted, so two quick changes of the settings object never undo
 * each other; a refused switch or removal goes back to what the service last accepted.
 */
export function useSceneSettings(scene: Scene, onUpdated: (scene: Scene) => void): SceneSettingsModel {
  const [forId, setForId] = useState(scene.id);
  const [values, setValues] = useState<SettingsValues>(() => valuesOf(scene));
  const [error, setError] = useState<string | null>(null);
  const saved = useRef<Saved>({ name: scene.name ?? "", handle: scene.slug ?? "", description: scene.description ?? "" });
  const accepted = useRef<Scene>(scene);
  const queue = useRef<Promise<unknown>>(Promise.resolve());
  const currentId = useRef(scene.id);
  const latestUpdated = useRef(onUpdated);
  latestUpdated.current = onUpdated;

  if (forId !== scene.id) {
    // Another scene: start over from its fields, and let answers for the old one fall away.
    setForId(scene.id);
    setValues(valuesOf(scene));
    setError(null);
    saved.current = { name: scene.name ?? "", handle: scene.slug ?? "", description: scene.description ?? "" };
    accepted.current = scene;
    currentId.current = scene.id;
    queue.current = Promise.resolve();
  }

  const save = useCallback((build: () => Record<string, unknown>): Promise<Scene | null> => {
    const id = currentId.current;
    const run = async (): Promise<Scene | null> => {
      if (currentId.current !== id) return null;
      setError(null);
      try {
        const answer = await scenesApi.update(id, build());
        if (currentId.current !== id) return null;
        accepted.current = { ...accepted.current, ...answer };
        // A rename may move the handle on the service's side; an untouched field follows it.
        const known = saved.current.handle;
        if (typeof answer.slug === "string" && answer.slug && answer.slug !== known) {
          const slug = answer.slug;
          saved.current = { ...saved.current, handle: slug };
          setValues((v) => (v.handle === known ? { ...v, handle: slug } : v));
        }
        latestUpdated.current(answer);
        return answer;
      } catch (failure) {
        if (currentId.current === id) setError(errorText(failure));
        return null;
      }
    };
    const next = queue.current.then(run);
    queue.current = next;
    return next;
  }, []);

  const patch = useCallback((change: Partial<SettingsValues>) => setValues((v) => ({ ...v, ...change })), []);

  const withSetting = useCallback(
    (key: string, value: unknown) => () => ({ settings: { ...settingsOf(accepted.current), [key]: value } }),
    [],
  );

  const toggle = useCallback(
    (field: "visible" | "membersCanHide" | "notify" | "approve", on: boolean, build: () => Record<string, unknown>) => {
      patch({ [field]: on });
      void save(build).then((answer) => {
        if (!answer) setValues((v) => ({ ...v, [field]: valuesOf(accepted.current)[field] }));
      });
    },
    [patch, save],
  );

  return useMemo(
    () => ({
      ...values,
      error,
      setError,
      setName: (text) => patch({ name: text }),
      commitName: (text) => {
        const name = text.trim();
        if (!name || name === saved.current.name) {
          patch({ name: saved.current.name });
          return;
        }
        patch({ name });
        void save(() => ({ name })).then((answer) => {
          if (answer) saved.current = { ...saved.current, name: answer.name ?? name };
        });
      },
      revertName: () => patch({ name: saved.current.name }),
      setHandle: (text) => patch({ handle: text }),
      commitHandle: (text) => {
        const handle = cleanHandle(text);
        const old = saved.current.handle;
        if (!handle || handle === old) {
          patch({ handle: old });
          return;
        }
        patch({ handle });
        void save(() => ({ slug: handle })).then((answer) => {
          if (!answer) return;
          // The service may have adjusted it; its answer is the handle that now opens the scene.
          const slug = typeof answer.slug === "string" && answer.slug ? answer.slug : handle;
          saved.current = { ...saved.current, handle: slug };
          setValues((v) => (v.handle === handle ? { ...v, handle: slug } : v));
          // After the caller's own update has landed, so whoever finds the scene by its handle knows the new one.
          setTimeout(() => {
            if (slugsOfPath(window.location.pathname).sceneSlug === old) replaceSceneSlug(slug);
          }, 0);
        });
      },
      revertHandle: () => {
        patch({ handle: saved.current.handle });
        setError(null);
      },
      setDescription: (text) => patch({ description: text }),
      commitDescription: (text) => {
        if (text === saved.current.description) return;
        void save(() => ({ description: text })).then((answer) => {
          if (answer) saved.current = { ...saved.current, description: text };
        });
      },
      setVisible: (on) => toggle("visible", on, () => ({ isVisibleToOrg: on })),
      setMembersCanHide: (on) => toggle("membersCanHide", on, withSetting("privateScenes", on ? "everyone" : "admins")),
      setNotify: (on) => toggle("notify", on, () => ({ notifyOnComplete: on })),
      setApprove: (on) => toggle("approve", on, withSetting("requireApproval", on)),
      removeRule: (index) => {
        setValues((v) => ({ ...v, rules: v.rules.filter((_, at) => at !== index) }));
        void save(() => ({ settings: { ...settingsOf(accepted.current), approvalRules: withoutRule(storedRules(accepted.current), index) } })).then(
          (answer) => {
            if (!answer) setValues((v) => ({ ...v, rules: valuesOf(accepted.current).rules }));
          },
        );
      },
      saveIdentity: (change) => void save(() => change),
    }),
    [values, error, patch, save, toggle, withSetting],
  );
}
