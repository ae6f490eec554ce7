import { useEffect, useState, type CSSProperties, type ReactNode } from "react";
import { DesignSection } from "../design/DesignSection";
import type { Scene } from "../lib/types";
import { usePathSlugs } from "../lib/urlState";
import { DrawnIconReview } from "../sceneIdentity/DrawnIconReview";
import { SceneIconButton } from "../sceneIdentity/SceneTitle";
import { SheetCard } from "../ui/SheetCard";
import { ApprovalsSection } from "./ApprovalsSection";
import { GeneralSection } from "./GeneralSection";
import { MembersPage } from "./MembersPage";
import { NARROW_QUERY, pickSection, SETTINGS_SECTIONS, type SectionId, type SettingsSection } from "./sections";
import { SharingSection } from "./SharingSection";
import { UsageSection } from "./UsageSection";
import { useSceneSettings, type SceneSettingsModel } from "./useSceneSettings";
import { useSettingsGlance } from "./useSettingsGlance";
import { wholeDollars } from "./usageReport";

export type SceneSettingsSheetProps = {
  scene: Scene | null;
  onClose: () => void;
  onUpdated: (scene: Scene) => void;
  isWorld?: boolean;
  section?: string;
  onSection?: (section: string) => void;
};

function useNarrow(): boolean {
  const [narrow, setNarrow] = useState(() => typeof window.matchMedia === "function" && window.matchMedia(NARROW_QUERY).matches);
  useEffect(() => {
    if (typeof window.matchMedia !== "function") return;
    const query = window.matchMedia(NARROW_QUERY);
    const follow = () => setNarrow(query.matches);
    follow();
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, []);
  return narrow;
}

/** All settings of a scene or a world in one sheet: a list of sections and the open page. */
export function SceneSettingsSheet({ scene, onClose, onUpdated, isWorld = false, section, onSection }: SceneSettingsSheetProps) {
  const narrow = useNarrow();
  const [ownSection, setOwnSection] = useState<string>("1");
  const controlled = section !== undefined && onSection !== undefined;
  const requested = controlled ? section : ownSection;
  const open = (next: string) => (controlled ? onSection(next) : setOwnSection(next));
  const page = pickSection(requested, narrow);

  useEffect(() => {
    // A sheet that keeps its own page forgets it when it closes.
    if (!scene && !controlled) setOwnSection("1");
  }, [scene, controlled]);

  const titleOf = () => (narrow && page !== "list" ? (SETTINGS_SECTIONS.find((s) => s.id === page)?.title ?? "Settings") : "Settings");
  return (
    <SheetCard
      item={scene}
      title={titleOf}
      size="form"
      className="settings-panel"
      onBack={narrow && page !== "list" ? () => open("list") : undefined}
      onClose={onClose}
    >
      {(item) => <SettingsBody key={item.id} scene={item} isWorld={isWorld} narrow={narrow} page={page} onOpen={open} onUpdated={onUpdated} />}
    </SheetCard>
  );
}

function SettingsBody({
  scene,
  isWorld,
  narrow,
  page,
  onOpen,
  onUpdated,
}: {
  scene: Scene;
  isWorld: boolean;
  narrow: boolean;
  page: SectionId | "list";
  onOpen: (section: string) => void;
  onUpdated: (scene: Scene) => void;
}) {
  const model = useSceneSettings(scene, onUpdated);
  const glance = useSettingsGlance(scene.id, isWorld);
  const style = glance.mark ? ({ "--settings-mark": glance.mark } as CSSProperties) : undefined;
  const sections = SETTINGS_SECTIONS.filter((s) => s.id !== "icons" || glance.toReview !== undefined);
  const navigation = (
    <SettingsNavigation sections={sections} current={narrow ? null : page} list={narrow} onOpen={onOpen} value={(s) => navValue(s, glance, model)} />
  );
  const identity = (
    <div className="settings-identity">
      <SceneIconButton
        iconName={scene.icon_name}
        iconUrl={scene.icon_url}
        tint={scene.tint}
        sceneId={scene.id}
        editable
        onSave={(change) => model.saveIdentity(change)}
      />
      <span>
        <span className="settings-kicker">{isWorld ? "World" : "Scene"}</span>
        <span className="settings-identity-name">{scene.name}</span>
      </span>
    </div>
  );
  const content =
    page === "list" ? null : <SettingsPage scene={scene} isWorld={isWorld} section={page} model={model} />;
  if (narrow)
    return (
      <div className="settings-body narrow" style={style}>
        {page === "list" ? (
          <>
            {identity}
            {navigation}
          </>
        ) : (
          content
        )}
      </div>
    );
  return (
    <div className="settings-body split" style={style}>
      <div className="settings-side">
        {identity}
        {navigation}
      </div>
      {content}
    </div>
  );
}

function navValue(section: SettingsSection, glance: ReturnType<typeof useSettingsGlance>, model: SceneSettingsModel) {
  switch (section.id) {
    case "design":
      return glance.mark ? <span className="settings-swatch" style={{ background: glance.mark }} aria-hidden="true" /> : null;
    case "members":
      return glance.members ? String(glance.members) : null;
    case "approvals":
      return model.approve ? "On" : "Off";
    case "usage":
      return glance.cost !== undefined ? wholeDollars(glance.cost) : null;
    case "icons":
      return glance.toReview ? String(glance.toReview) : null;
    default:
      return null;
  }
}

function SettingsNavigation({
  sections,
  current,
  list,
  onOpen,
  value,
}: {
  sections: SettingsSection[];
  current: string | null;
  list: boolean;
  onOpen: (id: string) => void;
  value: (section: SettingsSection) => ReactNode;
}) {
  return (
    <nav className={list ? "settings-nav list" : "settings-nav"} aria-label="Settings sections">
      {sections.map((section, index) => (
        <button
          key={section.id}
          type="button"
          className={index > 0 && sections[index - 1].group !== section.group ? "settings-nav-item gap" : "settings-nav-item"}
          aria-current={current === section.id ? "page" : undefined}
          onClick={() => onOpen(section.id)}
        >
          <span className="settings-nav-title">{section.title}</span>
          <span className="settings-nav-value">{value(section)}</span>
          {list ? <span aria-hidden="true">›</span> : null}
        </button>
      ))}
    </nav>
  );
}

function SettingsPage({ scene, isWorld, section, model }: { scene: Scene; isWorld: boolean; section: SectionId; model: SceneSettingsModel }) {
  const { worldSlug } = usePathSlugs();
  const meta = SETTINGS_SECTIONS.find((s) => s.id === section)!;
  let body;
  switch (section) {
    case "design":
      body = <DesignSection scene={scene} isWorld={isWorld} />;
      break;
    case "general":
      body = <GeneralSection scene={scene} isWorld={isWorld} worldSlug={worldSlug} model={model} />;
      break;
    case "members":
      body = <MembersPage scene={scene} isWorld={isWorld} model={model} />;
      break;
    case "approvals":
      body = <ApprovalsSection model={model} />;
      break;
    case "sharing":
      body = <SharingSection scene={scene} isWorld={isWorld} model={model} />;
      break;
    case "usage":
      body = <UsageSection scene={scene} isWorld={isWorld} />;
      break;
    case "icons":
      body = <DrawnIconReview scene={scene} />;
      break;
    default:
      body = null;
  }
  return (
    <section className={section === "design" ? "settings-page wide" : "settings-page"} aria-label={meta.title}>
      <h2 className="settings-page-title">{meta.title}</h2>
      <p className="settings-muted">{isWorld ? meta.world : meta.scene}</p>
      {body}
      {model.error ? (
        <p className="settings-error" role="alert">
          {model.error}
        </p>
      ) : null}
    </section>
  );
}
