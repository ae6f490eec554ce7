import type { Scene } from "../lib/types";

export type OtherWorldsSectionProps = { scene: Scene };

export function OtherWorldsSection({ scene }: OtherWorldsSectionProps) {
  return <section className="other-worlds-section" data-scene={scene.id} />;
}
