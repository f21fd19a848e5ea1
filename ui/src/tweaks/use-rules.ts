import { useMemo } from 'preact/hooks';
import type { SystemInfo } from '../bridge';
import type { Catalogue, CatalogueEntry } from '../catalogue/types';
import {
  appliedEligibleCount,
  eligibleIds,
  hardwareRecommendations,
  isCompatible,
  machineFacts,
  optimisationScore,
  profileList,
  queuedCompatibleIds,
  tabBadges,
  warningFor,
  type MachineFacts,
  type OptimiserTab,
  type ProfileId,
  type Score,
} from './rules';
import type { TweakStates, WarningRecord } from './types';

/** The rules applied to this machine, recomputed whenever the catalogue, the states or the facts change. */
export interface TweakRules {
  facts: MachineFacts;
  eligible: string[];
  eligibleSet: ReadonlySet<string>;
  profiles: Record<ProfileId, string[]>;
  score: Score;
  /** Applied tweaks of the whole eligible set. */
  appliedEligible: number;
  /** Queued, compatible ids in the order a batch takes them. */
  queued: string[];
  badges: Record<OptimiserTab, number>;
  recommendations: ReadonlySet<string>;
  isCompatible(id: string): boolean;
  /** The warning the tweak draws on this machine (on the entry as it is, option aside). */
  warningOf(id: string): WarningRecord | null;
  /** The warning of the entry as the review shows it (named after its chosen option). */
  warningOfShown(id: string, entry: CatalogueEntry): WarningRecord | null;
}

export function useTweakRules(
  catalogue: Catalogue,
  states: TweakStates,
  systemInfo: SystemInfo | null,
  isLaptop: boolean,
): TweakRules {
  const facts = useMemo(() => machineFacts(systemInfo, isLaptop), [systemInfo, isLaptop]);
  const eligible = useMemo(() => eligibleIds(catalogue, facts), [catalogue, facts]);
  const profiles = useMemo(
    () => ({
      minimal: profileList('minimal', catalogue, states, facts),
      recommended: profileList('recommended', catalogue, states, facts),
    }),
    [catalogue, states, facts],
  );
  const recommendations = useMemo(
    () => hardwareRecommendations(catalogue, states, systemInfo, facts),
    [catalogue, states, systemInfo, facts],
  );

  return useMemo(() => {
    const warnings = new Map<string, WarningRecord | null>();
    return {
      facts,
      eligible,
      eligibleSet: new Set(eligible),
      profiles,
      score: optimisationScore(catalogue, states, facts),
      appliedEligible: appliedEligibleCount(catalogue, states, facts),
      queued: queuedCompatibleIds(catalogue, states, facts),
      badges: tabBadges(catalogue, states, facts, profiles),
      recommendations,
      isCompatible: (id) => isCompatible(catalogue, id, facts),
      warningOf(id) {
        if (!warnings.has(id)) {
          const entry = catalogue[id];
          warnings.set(id, entry ? warningFor(id, entry, facts) : null);
        }
        return warnings.get(id) ?? null;
      },
      warningOfShown: (id, entry) => warningFor(id, entry, facts),
    };
  }, [catalogue, states, facts, eligible, profiles, recommendations]);
}
