import { useEffect, useState } from "react";
import { ProviderGlyph } from "../cells/ProviderGlyph";
import { providersApi } from "../lib/api/cells";
import { welcomeApi } from "../lib/api/scenes";
import { featuredProviders, readSuggestions, type SheetProvider, type Suggestion } from "./addCellsModel";

export type SceneStarterProps = {
  orgId: string;
  sceneId: string;
  onBrowseAll: () => void;
  onPickProvider: (providerId: string) => void;
  onPromptClick: (prompt: string) => void;
};

/** What an empty scene offers: a few featured providers, everything else, or a first question. */
export function SceneStarter({ orgId, sceneId, onBrowseAll, onPickProvider, onPromptClick }: SceneStarterProps) {
  const [featured, setFeatured] = useState<SheetProvider[]>([]);
  const [suggestions, setSuggestions] = useState<Suggestion[]>([]);

  useEffect(() => {
    let current = true;
    providersApi
      .list(orgId)
      .then((list) => current && setFeatured(featuredProviders(list)))
      .catch(() => current && setFeatured([]));
    return () => {
      current = false;
    };
  }, [orgId]);

  useEffect(() => {
    let current = true;
    welcomeApi
      .list(sceneId)
      .then((answer) => current && setSuggestions(readSuggestions(answer)))
      .catch(() => current && setSuggestions([]));
    return () => {
      current = false;
    };
  }, [sceneId]);

  return (
    <section className="scene-starter" aria-label="Set the scene">
      <h2>Set the scene</h2>
      <p>Connect assets to get started.</p>
      <div className="scene-starter-tiles">
        {featured.map((provider) => (
          <button key={provider.id} type="button" className="scene-starter-tile" onClick={() => onPickProvider(provider.id)}>
            <ProviderGlyph provider={provider} size={44} showConnected={false} symbolScale={0.5} />
            <span>{provider.name}</span>
          </button>
        ))}
      </div>
      <button type="button" className="scene-starter-browse" onClick={onBrowseAll}>
        Browse all integrations
      </button>
      {suggestions.length > 0 ? (
        <div className="scene-starter-ask">
          <p>Or try asking</p>
          {suggestions.map((s) => (
            <button key={s.label + s.prompt} type="button" onClick={() => onPromptClick(s.prompt)}>
              {s.label}
            </button>
          ))}
        </div>
      ) : null}
    </section>
  );
}

export const EmptySceneStarter = SceneStarter;
export type EmptySceneStarterProps = SceneStarterProps;
