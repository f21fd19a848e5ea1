import { describe, expect, it } from 'vitest';
import type { Catalogue } from '../../../src/catalogue/types';
import { appliedEligibleCount, optimisationScore } from '../../../src/tweaks/rules';
import type { TweakStates } from '../../../src/tweaks/types';
import { applied, entry, facts, queued } from './fixtures';

/** `total` performance tweaks, the first `done` applied, plus an applied preference and an applied hidden tweak. */
function machine(total: number, done: number): { catalogue: Catalogue; states: TweakStates } {
  const catalogue: Catalogue = { pref: entry({ category: 'preferences' }), gone: entry({ hidden: true }) };
  const states: TweakStates = { pref: applied, gone: applied };
  for (let i = 0; i < total; i++) {
    catalogue[`t${i}`] = entry();
    states[`t${i}`] = i < done ? applied : queued;
  }
  return { catalogue, states };
}

describe('optimisationScore', () => {
  it.each([
    [0, 0, 0],
    [8, 0, 0],
    [8, 1, 13],
    [3, 1, 33],
    [3, 2, 67],
    [200, 1, 1],
    [201, 1, 0],
    [4, 4, 100],
  ])('%d tweaks, %d applied → %d%%', (total, done, score) => {
    const { catalogue, states } = machine(total, done);
    expect(optimisationScore(catalogue, states, facts())).toEqual({ score, applied: done, total });
  });

  it('counts only what this machine is offered', () => {
    const catalogue: Catalogue = { win11: entry({ compatibility: 'windows_11' }), other: entry() };
    const states: TweakStates = { win11: applied, other: queued };
    expect(optimisationScore(catalogue, states, facts({ windows11: false }))).toEqual({ score: 0, applied: 0, total: 1 });
  });
});

describe('appliedEligibleCount', () => {
  it('counts applied preferences too, but not applied tweaks outside the eligible set', () => {
    const { catalogue, states } = machine(3, 2);
    expect(appliedEligibleCount(catalogue, states, facts())).toBe(3);
  });
});
