// The settings sheet's pages and which one a request opens.

export type SectionId = "general" | "design" | "members" | "approvals" | "sharing" | "usage" | "icons";

export type SettingsSection = { id: SectionId; title: string; group: 0 | 1; world: string; scene: string };

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  {
    id: "general",
    title: "General",
    group: 0,
    world: "The world's name, and what the agent should know before every job.",
    scene: "The scene's name, and what the agent should know before every job here.",
  },
  {
    id: "design",
    title: "Design",
    group: 0,
    world: "How every view in this world looks. Scenes take it unless they have their own.",
    scene: "How views in this scene look. It takes the world's design unless you give it its own.",
  },
  {
    id: "members",
    title: "Members",
    group: 0,
    world: "Who is in this world, and what each of them can do.",
    scene: "Who can open this scene, and what each of them can do here.",
  },
  { id: "approvals", title: "Approvals", group: 1, world: "What waits for a person before it runs.", scene: "What waits for a person before it runs." },
  {
    id: "sharing",
    title: "Sharing",
    group: 1,
    world: "What anyone outside this world can open: its public site and its links.",
    scene: "What anyone outside this scene can open: its public site and its links.",
  },
  {
    id: "usage",
    title: "Usage",
    group: 1,
    world: "What this world spent, by provider, member, model and day.",
    scene: "What this scene spent, by provider, member, model and day.",
  },
  {
    id: "icons",
    title: "Icons",
    group: 1,
    world: "Icons drawn here, waiting for you. Valid ones are in every picker, for everyone, found by the words you give them.",
    scene: "Icons drawn here, waiting for you. Valid ones are in every picker, for everyone, found by the words you give them.",
  },
];

export const NARROW_QUERY = "(max-width: 719px)";

/** The page a request opens: a known section, else the list when narrow and "general" when wide. */
export function pickSection(requested: string | null | undefined, narrow: boolean): SectionId | "list" {
  const known = SETTINGS_SECTIONS.find((section) => section.id === requested);
  if (known) return known.id;
  return narrow ? "list" : "general";
}
