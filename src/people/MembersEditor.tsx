import { useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { errorText } from "../lib/apiFetch";
import { membersApi, peopleSearchApi } from "../lib/api/people";
import { currentUserId } from "../lib/server";
import { useContextMenu, type MenuEntry } from "../ui/ContextMenuProvider";
import { isEmailAddress } from "./addresses";
import { MemberAvatar } from "./MemberAvatar";
import { isGuest, memberNameLines, userIds, worldCandidates, worldIdOf } from "./memberNames";
import {
  assignableRoles,
  canChangeMember,
  canManageRoles,
  effectiveRole,
  isOnlyOwner,
  isPending,
  roleDetail,
  roleLabel,
  roleMenuItems,
  viewerRole,
  type Member,
  type Role,
} from "./roles";
import { openRolesHelp } from "./rolesHelp";

export type MembersEditorProps = {
  sceneId: string;
  isWorld?: boolean;
  inheritsWorldRoles?: boolean;
  knownRole?: unknown;
  onMembersChange?: (members: Member[]) => void;
};

type GithubUser = { id: number; login: string; avatarUrl?: string | null; type?: string | null };
type GithubSuggestion = { login: string; avatarUrl?: string | null; source?: string | null };

const SHOWN = 8;
const SEARCH_DELAY_MS = 350;
const GUEST_TIP = "In this scene only, not the world: the world's accounts and keys don't reach them.";
const ADD_TO_WORLD_TIP = "Add them to the world as Member: every scene open to it, and its accounts and keys.";
const ONLY_OWNER = "The only owner here. Make someone else an owner first.";
const SEPARATOR = { type: "separator" } as const;
const HELP_ITEM = { label: "What each role can do", onSelect: openRolesHelp };

const asMembers = (answer: unknown): Member[] => (Array.isArray(answer) ? (answer as Member[]) : []);

function footerSentence(manages: boolean, isWorld: boolean, inherits: boolean): string {
  if (!manages) return "Only admins can invite people and change roles. ";
  if (isWorld) return "A role here carries into every scene open to the whole world. ";
  if (inherits) return "World members keep their world role here; a role given here can raise it, never lower it. ";
  return "Only the people listed here can open this scene. ";
}

// A press on a suggestion row must not take the focus from the field, or the rows would vanish
// before the press lands.
const keepFocus = (event: MouseEvent) => event.preventDefault();

export function MembersEditor({ sceneId, isWorld = false, inheritsWorldRoles = false, knownRole, onMembersChange }: MembersEditorProps) {
  const menu = useContextMenu();
  const [list, setList] = useState<Member[] | null>(null);
  const [roster, setRoster] = useState<Member[] | null>(null);
  const [suggestions, setSuggestions] = useState<GithubSuggestion[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [query, setQuery] = useState("");
  const [focused, setFocused] = useState(false);
  const [chosenRole, setChosenRole] = useState<Role>("member");
  const [busy, setBusy] = useState<string | null>(null);
  const [sent, setSent] = useState<ReadonlySet<string>>(new Set());
  const [roleBusy, setRoleBusy] = useState<ReadonlySet<string>>(new Set());
  const [results, setResults] = useState<GithubUser[]>([]);
  const [searching, setSearching] = useState(false);
  // Bumped whenever the editor switches or leaves: answers of an older generation are dropped.
  const generation = useRef(0);
  const busyCall = useRef(0);
  const onChange = useRef(onMembersChange);
  onChange.current = onMembersChange;

  useEffect(() => {
    const gen = ++generation.current;
    const live = () => generation.current === gen;
    setList(null);
    setRoster(null);
    setSuggestions([]);
    setError(null);
    setResults([]);
    membersApi.list(sceneId).then(
      (answer) => live() && setList(asMembers(answer)),
      (failure: unknown) => live() && setError(errorText(failure)),
    );
    if (isWorld)
      peopleSearchApi.suggestions().then(
        (answer) => {
          const found = (answer as { suggestions?: unknown } | null)?.suggestions;
          if (live()) setSuggestions(Array.isArray(found) ? (found as GithubSuggestion[]) : []);
        },
        () => {},
      );
    else
      membersApi.roster(sceneId).then(
        (answer) => live() && setRoster(asMembers(answer)),
        () => live() && setRoster([]),
      );
    return () => {
      generation.current += 1;
    };
  }, [sceneId, isWorld]);

  useEffect(() => {
    if (list) onChange.current?.(list);
  }, [list]);

  const text = query.trim();
  const looksLikeEmail = isEmailAddress(text);
  const wantsSearch = isWorld && text.length >= 2 && !looksLikeEmail;

  useEffect(() => {
    setResults([]);
    if (!wantsSearch) return;
    let live = true;
    const timer = setTimeout(() => {
      setSearching(true);
      peopleSearchApi
        .searchUsers(text, SHOWN)
        .then(
          (answer) => live && setResults(Array.isArray(answer) ? (answer as GithubUser[]) : []),
          () => live && setResults([]),
        )
        .finally(() => live && setSearching(false));
    }, SEARCH_DELAY_MS);
    return () => {
      live = false;
      clearTimeout(timer);
      setSearching(false);
    };
  }, [text, wantsSearch]);

  const me = currentUserId();
  const worldRoster = useMemo(() => roster ?? [], [roster]);
  const rosterIds = useMemo(() => userIds(worldRoster), [worldRoster]);
  const role = viewerRole(me, list, isWorld ? list : roster, inheritsWorldRoles && !isWorld, knownRole);
  const manages = canManageRoles(role);
  const assignable = assignableRoles(role);
  const inviteRole: Role = assignable.includes(chosenRole) ? chosenRole : "member";
  const worldId = isWorld ? null : worldIdOf(worldRoster);
  const worldRole = effectiveRole(me, worldRoster, null, false, undefined);
  const mayAddGuests = !!worldId && (worldRole === "admin" || worldRole === "owner");

  async function act(key: string, call: (live: () => boolean) => Promise<void>) {
    const gen = generation.current;
    const live = () => generation.current === gen;
    const mine = ++busyCall.current;
    setError(null);
    setBusy(key);
    try {
      await call(live);
    } catch (failure) {
      if (live()) setError(errorText(failure));
    } finally {
      if (busyCall.current === mine && live()) setBusy(null);
    }
  }

  const append = (answer: unknown) => setList((now) => [...(now ?? []), answer as Member]);
  const add = (key: string, body: Record<string, unknown>, after?: () => void) =>
    act(key, async (live) => {
      const answer = await membersApi.add(sceneId, body);
      if (!live()) return;
      append(answer);
      setQuery("");
      after?.();
    });

  function changeRole(entry: Member, next: Role) {
    if (entry.role === next) return;
    const gen = generation.current;
    const live = () => generation.current === gen;
    const merge = (patch: Partial<Member>) => setList((now) => now && now.map((each) => (each.id === entry.id ? { ...each, ...patch } : each)));
    setError(null);
    merge({ role: next });
    setRoleBusy((now) => new Set(now).add(entry.id));
    membersApi
      .updateRole(sceneId, entry.id, next)
      .then(
        (answer) => live() && merge(answer && typeof answer === "object" ? (answer) : {}),
        (failure: unknown) => {
          if (!live()) return;
          merge({ role: entry.role });
          setError(errorText(failure));
        },
      )
      .finally(() =>
        setRoleBusy((now) => {
          const rest = new Set(now);
          rest.delete(entry.id);
          return rest;
        }),
      );
  }

  function remove(entry: Member) {
    const gen = generation.current;
    const at = list?.findIndex((each) => each.id === entry.id) ?? -1;
    setError(null);
    setList((now) => now && now.filter((each) => each.id !== entry.id));
    membersApi.remove(sceneId, entry.id).catch((failure: unknown) => {
      if (generation.current !== gen) return;
      setList((now) => {
        if (!now || now.some((each) => each.id === entry.id)) return now;
        const place = at < 0 ? now.length : Math.min(at, now.length);
        return [...now.slice(0, place), entry, ...now.slice(place)];
      });
      setError(errorText(failure));
    });
  }

  const resend = (entry: Member) =>
    act(entry.id, async (live) => {
      const answer = await membersApi.resendInvite(sceneId, entry.id);
      if (!live()) return;
      if (answer && typeof answer === "object") setList((now) => now && now.map((each) => (each.id === entry.id ? (answer as Member) : each)));
      setSent((now) => new Set(now).add(entry.id));
    });

  const addToWorld = (entry: Member) =>
    act(`world:${entry.user_id}`, async (live) => {
      const answer = await membersApi.add(worldId!, { userId: entry.user_id, role: "member" });
      if (live()) setRoster((now) => [...(now ?? []), answer as Member]);
    });

  function openInviteRoleMenu(event: MouseEvent) {
    menu.open(event, [...roleMenuItems(inviteRole, assignable, setChosenRole, false), SEPARATOR, HELP_ITEM]);
  }

  function rowMenu(entry: Member, loaded: Member[]): MenuEntry[] {
    const only = isOnlyOwner(entry, loaded);
    const where = isWorld ? "world" : "scene";
    const removal = isPending(entry) ? "Withdraw invite" : entry.user_id && entry.user_id === me ? `Leave ${where}` : `Remove from ${where}`;
    return [
      ...roleMenuItems(entry.role, assignable, (next) => changeRole(entry, next), only),
      SEPARATOR,
      { label: removal, danger: true, disabled: only, detail: only ? ONLY_OWNER : undefined, onSelect: () => remove(entry) },
      SEPARATOR,
      HELP_ITEM,
    ];
  }

  const candidates = manages ? worldCandidates(worldRoster, list ?? [], text).slice(0, SHOWN) : [];
  const showCandidates = candidates.length > 0 && (focused || text !== "");
  const showEmail = manages && looksLikeEmail;
  const showSearch = manages && wantsSearch && (searching || results.length > 0);
  const showSuggested = manages && isWorld && focused && text.length < 2 && !looksLikeEmail && results.length === 0 && suggestions.length > 0;
  const inviteLabel = roleLabel(inviteRole);
  // Typing in the field changes none of the rows: a long list is not drawn again per keystroke.
  const rows = useMemo(
    () => (
      <ul className="members-list" aria-label="Members">
        {list === null ? (
          error === null ? (
            [0, 1, 2].map((at) => <li key={at} className="member-row is-placeholder" aria-hidden="true" />)
          ) : null
        ) : list.length === 0 ? (
          <li className="members-empty">No members yet.</li>
        ) : (
          list.map((entry) => {
            const lines = memberNameLines(entry);
            const pending = isPending(entry);
            const guest = isGuest(entry, rosterIds, worldId, isWorld);
            const hasMenu = canChangeMember(role, entry.role);
            const label = roleLabel(entry.role);
            const mine = !!me && entry.user_id === me;
            const worldKey = `world:${entry.user_id}`;
            return (
              <li key={entry.id} className="member-row" data-member={entry.id}>
                <MemberAvatar src={entry.avatar_url} fallback={lines.name} email={entry.email} />
                <span className="member-names">
                  <span className="member-name">
                    {lines.name}
                    {mine ? " · you" : ""}
                  </span>
                  <span className="member-sub">
                    {lines.sub}
                    {pending ? `${lines.sub ? " · " : ""}pending` : ""}
                    {guest ? (
                      <span className="member-guest" title={GUEST_TIP}>
                        {lines.sub || pending ? " · " : ""}guest
                      </span>
                    ) : null}
                  </span>
                </span>
                {guest && mayAddGuests ? (
                  <button type="button" className="member-action" title={ADD_TO_WORLD_TIP} disabled={busy === worldKey} onClick={() => void addToWorld(entry)}>
                    {busy === worldKey ? "Adding…" : "Add to world"}
                  </button>
                ) : null}
                {pending && manages ? (
                  <button type="button" className="member-action" disabled={busy === entry.id || sent.has(entry.id)} onClick={() => void resend(entry)}>
                    {sent.has(entry.id) ? "Sent" : busy === entry.id ? "Sending…" : "Resend"}
                  </button>
                ) : null}
                {hasMenu ? (
                  <button
                    type="button"
                    className={`role-pill role-${entry.role}`}
                    title={roleDetail(entry.role)}
                    aria-label={`${label}. Change role or remove`}
                    disabled={roleBusy.has(entry.id)}
                    onClick={(event) => menu.open(event, rowMenu(entry, list))}
                  >
                    {label}
                  </button>
                ) : (
                  <span className={`role-pill role-${entry.role}`} title={roleDetail(entry.role)}>
                    {label}
                  </span>
                )}
              </li>
            );
          })
        )}
      </ul>
    ),
    // The handlers read state through setters and refs; what they close over is in this list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [list, error, rosterIds, worldId, isWorld, role, busy, sent, roleBusy, mayAddGuests, me, manages, sceneId, menu],
  );

  return (
    <div className="members-editor">
      {error ? (
        <p className="members-error" role="alert">
          {error}
        </p>
      ) : null}
      {manages ? (
        <div className="members-search">
          <input
            type="text"
            value={query}
            placeholder={isWorld ? "Add by name, email, or GitHub username…" : "Add a world member, or invite by email…"}
            aria-label={isWorld ? "Add by name, email, or GitHub username" : "Add a world member, or invite by email"}
            onChange={(event) => setQuery(event.target.value)}
            onFocus={() => setFocused(true)}
            onBlur={() => setFocused(false)}
          />
          <button type="button" className="members-as" title={roleDetail(inviteRole)} aria-label={`Invite as ${inviteLabel}. Change role`} onClick={openInviteRoleMenu}>
            as {inviteLabel}
          </button>
        </div>
      ) : null}
      {showCandidates ? (
        <PickSection title="World members">
          {candidates.map((entry) => {
            const key = `wm:${entry.user_id}`;
            const lines = memberNameLines(entry);
            return (
              <PickRow key={entry.id} avatar={<MemberAvatar src={entry.avatar_url} fallback={lines.name} email={entry.email} />} title={lines.name} sub={lines.sub}>
                <button type="button" onMouseDown={keepFocus} disabled={busy === key} onClick={() => void add(key, { userId: entry.user_id, role: inviteRole })}>
                  {busy === key ? "Adding…" : "Add"}
                </button>
              </PickRow>
            );
          })}
        </PickSection>
      ) : null}
      {showEmail ? (
        <PickSection title="Invite via email">
          <PickRow avatar={<MemberAvatar email={text} />} title={text} sub={`An invite link will be sent. They join as ${inviteLabel}.`}>
            <button type="button" disabled={busy === `em:${text}`} onClick={() => void add(`em:${text}`, { email: text, role: inviteRole })}>
              {busy === `em:${text}` ? "Inviting…" : "Invite"}
            </button>
          </PickRow>
        </PickSection>
      ) : null}
      {showSearch ? (
        <PickSection title="GitHub users" trailing={searching ? "…" : null}>
          {results.map((user) => {
            const key = `gh:${user.id}`;
            return (
              <PickRow key={user.id} avatar={<MemberAvatar src={user.avatarUrl} fallback={user.login} />} title={user.login} sub={`GitHub · ${(user.type ?? "").toLowerCase()}`}>
                <button
                  type="button"
                  disabled={busy === key}
                  onClick={() => void add(key, { githubId: user.id, githubUsername: user.login, name: user.login, role: inviteRole }, () => setResults([]))}
                >
                  {busy === key ? "Adding…" : "Add"}
                </button>
              </PickRow>
            );
          })}
        </PickSection>
      ) : null}
      {showSuggested ? (
        <PickSection title="Suggested">
          {suggestions.slice(0, SHOWN).map((user) => {
            const key = "gh:0";
            return (
              <PickRow key={user.login} avatar={<MemberAvatar src={user.avatarUrl} fallback={user.login} />} title={user.login} sub={`from your ${user.source ?? ""}`}>
                <button
                  type="button"
                  onMouseDown={keepFocus}
                  disabled={busy === key}
                  onClick={() => void add(key, { githubId: 0, githubUsername: user.login, name: user.login, role: inviteRole })}
                >
                  {busy === key ? "Adding…" : "Add"}
                </button>
              </PickRow>
            );
          })}
        </PickSection>
      ) : null}
      {showCandidates || showEmail || showSearch || showSuggested ? <p className="members-label">Current members</p> : null}
      {rows}
      <p className="members-footer">
        {footerSentence(manages, isWorld, inheritsWorldRoles)}
        <button type="button" className="link-button" onClick={openRolesHelp}>
          What each role can do
        </button>
      </p>
    </div>
  );
}

function PickSection({ title, trailing, children }: { title: string; trailing?: string | null; children: React.ReactNode }) {
  return (
    <section className="members-pick" aria-label={title}>
      <p className="members-label">
        {title}
        {trailing ? <span className="muted"> {trailing}</span> : null}
      </p>
      <ul>{children}</ul>
    </section>
  );
}

function PickRow({ avatar, title, sub, children }: { avatar: React.ReactNode; title: string; sub: string; children: React.ReactNode }) {
  return (
    <li className="member-row">
      {avatar}
      <span className="member-names">
        <span className="member-name">{title}</span>
        <span className="member-sub">{sub}</span>
      </span>
      {children}
    </li>
  );
}
