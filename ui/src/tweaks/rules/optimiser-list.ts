import type { Catalogue } from '../../catalogue/types';
import type { TweakState, TweakStates } from '../types';
import { eligibleIds, entryOf, isCompatible } from './eligibility';
import type { MachineFacts } from './machine-facts';
import { alwaysFirstOrder, type ProfileId } from './profiles';
import { warningFor } from './warnings';

export type OptimiserTab = 'minimal' | 'recommended' | 'performance' | 'preferences';

export const TABS: readonly { id: OptimiserTab; label: string }[] = [
  { id: 'minimal', label: 'Minimal' },
  { id: 'recommended', label: 'Recommended' },
  { id: 'performance', label: 'Performance' },
  { id: 'preferences', label: 'Preferences' },
];

export function isQueued(state: TweakState | undefined): boolean {
  return state !== undefined && state.enabled && state.status !== 'applied';
}

function inTab(tab: OptimiserTab, id: string, category: string, profiles: Record<ProfileId, string[]>): boolean {
  switch (tab) {
    case 'minimal':
    case 'recommended':
      return profiles[tab].includes(id);
    case 'performance':
      return category !== 'preferences';
    case 'preferences':
      return category === 'preferences';
  }
}

/** The cards of a tab before the search: eligible tweaks not yet applied, in catalogue order. */
export function tabEntries(
  tab: OptimiserTab,
  catalogue: Catalogue,
  states: TweakStates,
  facts: MachineFacts,
  profiles: Record<ProfileId, string[]>,
): string[] {
  return eligibleIds(catalogue, facts).filter(
    (id) => states[id]?.status !== 'applied' && inTab(tab, id, catalogue[id]!.category, profiles),
  );
}

/** Tags are matched as stored: they are kept in lower case, so the lower-cased search finds them. */
export function searchIds(ids: string[], catalogue: Catalogue, search: string): string[] {
  if (search === '') return ids;
  const needle = search.toLowerCase();
  return ids.filter((id) => {
    const entry = entryOf(catalogue, id);
    if (!entry) return false;
    return (
      entry.name.toLowerCase().includes(needle) ||
      entry.description.toLowerCase().includes(needle) ||
      entry.tags.some((tag) => tag.includes(needle))
    );
  });
}

export interface ImpactGroup {
  impact: 'high' | 'medium' | 'low';
  title: string;
  tone: 'lime' | 'amber' | 'grey';
  ids: string[];
}

const IMPACT_GROUPS: readonly Omit<ImpactGroup, 'ids'>[] = [
  { impact: 'high', title: 'High Impact', tone: 'lime' },
  { impact: 'medium', title: 'Medium Impact', tone: 'amber' },
  { impact: 'low', title: 'Low Impact', tone: 'grey' },
];

/** Non-empty groups, high first; an entry with an unknown impact is left out. */
export function impactGroups(ids: string[], catalogue: Catalogue): ImpactGroup[] {
  return IMPACT_GROUPS.map((group) => ({
    ...group,
    ids: ids.filter((id) => entryOf(catalogue, id)?.impact === group.impact),
  })).filter((group) => group.ids.length > 0);
}

export function tabBadges(
  catalogue: Catalogue,
  states: TweakStates,
  facts: MachineFacts,
  profiles: Record<ProfileId, string[]>,
): Record<OptimiserTab, number> {
  const count = (tab: OptimiserTab) => tabEntries(tab, catalogue, states, facts, profiles).length;
  return {
    minimal: profiles.minimal.length,
    recommended: profiles.recommended.length,
    performance: count('performance'),
    preferences: count('preferences'),
  };
}

/** What "Apply Queued" sends: in states order, the restore point first. Its length is the queued count. */
export function queuedCompatibleIds(catalogue: Catalogue, states: TweakStates, facts: MachineFacts): string[] {
  const ids = Object.keys(states).filter((id) => isQueued(states[id]) && isCompatible(catalogue, id, facts));
  return alwaysFirstOrder(ids, catalogue);
}

/** The shown ids that Queue All / Clear Queue act on; a laptop never bulk-queues a battery-costly tweak. */
export function queueAllTargets(shownIds: string[], catalogue: Catalogue, laptop: boolean): string[] {
  return laptop ? shownIds.filter((id) => !entryOf(catalogue, id)?.laptop_warning) : shownIds;
}

export type QueueAllAction =
  | { kind: 'clear'; ids: string[] }
  | { kind: 'queue'; ids: string[] }
  | { kind: 'warn'; ids: string[]; first: string; text: string };

/** What the Queue All / Clear Queue button does; "warn" asks once for every warned tweak it would add. */
export function queueAllAction(
  targets: string[],
  catalogue: Catalogue,
  states: TweakStates,
  facts: MachineFacts,
): QueueAllAction {
  if (targets.length > 0 && targets.every((id) => isQueued(states[id]))) return { kind: 'clear', ids: targets };
  const lines: { id: string; line: string }[] = [];
  for (const id of targets) {
    const entry = entryOf(catalogue, id);
    if (!entry || isQueued(states[id])) continue;
    const warning = warningFor(id, entry, facts);
    if (warning) lines.push({ id, line: `${entry.name}: ${warning.text}` });
  }
  if (lines.length === 0) return { kind: 'queue', ids: targets };
  return { kind: 'warn', ids: targets, first: lines[0]!.id, text: lines.map(({ line }) => line).join('\n\n') };
}
