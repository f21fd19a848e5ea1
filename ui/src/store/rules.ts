// What the machine facts make of the catalogue and the states, as selectors: each is computed
// once per change of what it reads, however many components ask.
import type { CatalogueEntry } from '../catalogue/types';
import { displayedEntry, tweakItem } from '../tweaks/resolve';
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
} from '../tweaks/rules';
import type { WarningRecord } from '../tweaks/types';
import type { TweakItem } from '../bridge';
import type { AppState } from './store';

export interface TweakRules {
  facts: MachineFacts;
  eligible: string[];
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

/** Remembers the last answer and the inputs it was computed from (compared by identity). */
export function memoOn<I extends unknown[], R>(compute: (...inputs: I) => R): (...inputs: I) => R {
  let last: { inputs: I; result: R } | null = null;
  return (...inputs) => {
    if (last && last.inputs.every((input, index) => Object.is(input, inputs[index]))) return last.result;
    const result = compute(...inputs);
    last = { inputs, result };
    return result;
  };
}

const factsMemo = memoOn(machineFacts);
export const selectFacts = (state: AppState): MachineFacts =>
  factsMemo(state.machine.systemInfo, state.machine.isLaptop);

const warningsMemo = memoOn((catalogue: AppState['tweaks']['catalogue'], facts: MachineFacts) => {
  const warnings = new Map<string, WarningRecord | null>();
  return (id: string) => {
    if (!warnings.has(id)) {
      const entry = catalogue[id];
      warnings.set(id, entry ? warningFor(id, entry, facts) : null);
    }
    return warnings.get(id) ?? null;
  };
});
/** The warning a tweak draws on this machine; the same record each time while catalogue and facts hold. */
export const selectWarning = (state: AppState, id: string): WarningRecord | null =>
  warningsMemo(state.tweaks.catalogue, selectFacts(state))(id);

const eligibleMemo = memoOn(eligibleIds);
const rulesMemo = memoOn(
  (
    catalogue: AppState['tweaks']['catalogue'],
    states: AppState['tweaks']['states'],
    facts: MachineFacts,
    systemInfo: AppState['machine']['systemInfo'],
  ): TweakRules => {
    const profiles = {
      minimal: profileList('minimal', catalogue, states, facts),
      recommended: profileList('recommended', catalogue, states, facts),
    };
    const warningOf = warningsMemo(catalogue, facts);
    return {
      facts,
      eligible: eligibleMemo(catalogue, facts),
      profiles,
      score: optimisationScore(catalogue, states, facts),
      appliedEligible: appliedEligibleCount(catalogue, states, facts),
      queued: queuedCompatibleIds(catalogue, states, facts),
      badges: tabBadges(catalogue, states, facts, profiles),
      recommendations: hardwareRecommendations(catalogue, states, systemInfo, facts),
      isCompatible: (id) => isCompatible(catalogue, id, facts),
      warningOf,
      warningOfShown: (id, entry) => warningFor(id, entry, facts),
    };
  },
);

/** Every rule at once; recomputed when the catalogue, the states or the machine facts change. */
export function selectRules(state: AppState): TweakRules {
  // The system information is read by the recommendations beside the facts built from it.
  return rulesMemo(state.tweaks.catalogue, state.tweaks.states, selectFacts(state), state.machine.systemInfo);
}

/** What the core is asked to apply for a tweak: its id and the option in force. */
export const selectItem = (state: AppState, id: string): TweakItem =>
  tweakItem(state.tweaks.catalogue[id], id, state.tweaks.options[id]);

/** The entry as the review shows it: named and described with the chosen option. */
export function selectDisplayed(state: AppState, id: string): CatalogueEntry | undefined {
  const entry = state.tweaks.catalogue[id];
  return entry && displayedEntry(entry, state.tweaks.options[id]);
}

/** True while the progress dialog is open. */
export const selectProgressOpen = (state: AppState) => state.ui.dialog.kind === 'progress';

/** Busy: a batch runs or its dialog is still up; the buttons that start one wait. */
export const selectBusy = (state: AppState) => state.tweaks.applying || state.ui.dialog.kind === 'progress';
