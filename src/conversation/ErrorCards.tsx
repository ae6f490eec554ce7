// How a failed turn shows: a short heading over the readable message with the raw text a click
// away, or, when the world's budget is spent, the notice with a way to add credits.
import { Icon } from "../icons/Icon";
import { openExternal } from "../lib/openExternal";
import { creditsUrl, errorTitle } from "../conversationModel/errorTitles";

export function ErrorCard({ raw }: { raw: string }) {
  const info = errorTitle(raw);
  const tone = info.tone ?? "error";
  return (
    <div className={`tovrel-chat-error-card is-${tone}`} role={tone === "error" ? "alert" : "status"}>
      <div className="tovrel-chat-error-head">
        <span className="tovrel-chat-error-mark" aria-hidden="true">
          !
        </span>
        <span className="tovrel-chat-error-title">{info.title}</span>
      </div>
      {info.message && info.message !== info.title && <div className="tovrel-chat-error-message">{info.message}</div>}
      {!info.isClean && (
        <details className="tovrel-chat-error-details">
          <summary>Details</summary>
          <pre>{info.raw}</pre>
        </details>
      )}
    </div>
  );
}

export type CreditsCardProps = { baseUrl?: string | null; authToken?: string | null; sceneId?: string | null };

export function CreditsCard({ baseUrl, authToken, sceneId }: CreditsCardProps) {
  // The billing page reads the session from its address; the address is opened, never shown.
  const url = creditsUrl(baseUrl, authToken, sceneId);
  return (
    <div className="tovrel-chat-credits" role="alert">
      <div className="tovrel-chat-credits-head">
        <Icon name="creditcard" size={16} />
        <span className="tovrel-chat-credits-title">Out of compute credits</span>
      </div>
      <p>This world has used up its compute budget. Add credits to pick up right where you left off.</p>
      {url && (
        <button type="button" className="tovrel-chat-credits-link" onClick={() => void openExternal(url)}>
          Add credits <span aria-hidden="true">→</span>
        </button>
      )}
      <p className="tovrel-chat-credits-alt">or connect your own API keys in Settings → Connections</p>
    </div>
  );
}
