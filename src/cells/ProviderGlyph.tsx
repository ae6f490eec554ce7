import { useState } from "react";
import { Icon } from "../icons/Icon";
import { hasIcon } from "../icons/iconFor";
import { getServerBase, isDemoSession } from "../lib/server";
import { hexColor } from "../ui/colors";

/** A provider as the service lists it; only what the glyph and the forms read is named. */
export type Provider = {
  id: string;
  name: string;
  connected?: boolean;
  requiresConnection?: boolean;
  addAction?: unknown;
  logoUrl?: string | null;
  logoBackground?: string | null;
  color?: string | null;
  icon?: string | null;
  oauthProvider?: string | null;
  authType?: string | null;
  defaultAudience?: "mine" | "shared" | null;
  instructionText?: string | null;
  assetTypes?: unknown[];
};

const WEB_ADDRESS = /^https?:\/\//i;

/**
 * Where a provider's logo loads from. A scheme-relative address takes the service's scheme: the
 * desktop page's own scheme is not one the logo's host serves.
 */
export function providerLogoUrl(logoUrl: string, serverBase: string = getServerBase()): string {
  if (logoUrl.startsWith("//")) return `${/^https?:/i.exec(serverBase)?.[0] ?? "https:"}${logoUrl}`;
  return WEB_ADDRESS.test(logoUrl) ? logoUrl : `${serverBase}${logoUrl.startsWith("/") ? "" : "/"}${logoUrl}`;
}

export function providerMonogram(name: string | null | undefined): string {
  const letter = /[A-Za-z0-9]/.exec(name ?? "");
  return letter ? letter[0].toUpperCase() : "?";
}

export type ProviderGlyphProps = {
  provider: Provider;
  size: number;
  className?: string;
  showConnected?: boolean;
  symbolScale?: number;
};

export function ProviderGlyph({ provider, size, className = "provider-glyph", showConnected = true, symbolScale = 0.48 }: ProviderGlyphProps) {
  const [failedLogo, setFailedLogo] = useState<string | null>(null);
  // The demo loads no picture from the service: the provider's symbol or letter stands in.
  const logo = provider.logoUrl && !isDemoSession() ? providerLogoUrl(provider.logoUrl) : null;
  const tint = hexColor(provider.color) ?? "var(--color-accent)";
  const box = { width: size, height: size, borderRadius: size * 0.22 };
  // A symbol or a letter sits in the middle of its square.
  const square = { ...box, display: "grid", placeItems: "center" } as const;
  let face;
  if (logo && failedLogo !== logo) {
    face = (
      <img
        src={logo}
        alt=""
        width={size}
        height={size}
        referrerPolicy="no-referrer"
        style={{ ...box, background: hexColor(provider.logoBackground) ?? "#fff", objectFit: "contain" }}
        onError={() => setFailedLogo(logo)}
      />
    );
  } else if (hasIcon(provider.icon)) {
    face = (
      <span className="provider-glyph-face" style={{ ...square, background: tint, color: "#fff" }}>
        <Icon name={provider.icon} size={Math.round(size * symbolScale)} />
      </span>
    );
  } else {
    face = (
      <span className="provider-glyph-face" style={{ ...square, background: tint, color: "#fff", fontSize: size * 0.42 }}>
        {providerMonogram(provider.name)}
      </span>
    );
  }
  return (
    <span className={className} style={{ position: "relative", display: "inline-flex", width: size, height: size }} aria-hidden="true">
      {face}
      {showConnected && provider.connected ? <span className="provider-glyph-connected" /> : null}
    </span>
  );
}
