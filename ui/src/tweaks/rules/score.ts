import type { Catalogue } from '../../catalogue/types';
import type { TweakStates } from '../types';
import { eligibleIds } from './eligibility';
import type { MachineFacts } from './machine-facts';

/** Preferences are matters of taste, so they neither raise nor lower the score. */
export interface Score {
  score: number;
  applied: number;
  total: number;
}

const isApplied = (states: TweakStates, id: string) => states[id]?.status === 'applied';

export function optimisationScore(catalogue: Catalogue, states: TweakStates, facts: MachineFacts): Score {
  const counted = eligibleIds(catalogue, facts).filter((id) => catalogue[id]!.category !== 'preferences');
  const applied = counted.filter((id) => isApplied(states, id)).length;
  const total = counted.length;
  return { score: total === 0 ? 0 : Math.round((applied * 100) / total), applied, total };
}

/** Applied tweaks among the whole eligible set, preferences included. */
export function appliedEligibleCount(catalogue: Catalogue, states: TweakStates, facts: MachineFacts): number {
  return eligibleIds(catalogue, facts).filter((id) => isApplied(states, id)).length;
}
