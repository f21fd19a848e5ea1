import { waitFor } from '@testing-library/preact';
import { describe, expect, it } from 'vitest';
import { runBoost, setAutoBoost, startBoost } from '../../src/store/machine';
import type { AppStore } from '../../src/store/store';
import { testStore } from '../support/app-store';
import { deferred, installMockBridge } from '../support/mock-bridge';

const boostOf = (store: AppStore) => store.get().boost;

describe('Game Boost at launch', () => {
  it('stops the monitor, then boosts for a started game and forgets it when it stops', async () => {
    const mock = installMockBridge({
      free_system_ram: () => ({ before_used_gb: 10, after_used_gb: 9.5, freed_gb: 0.5, processes_trimmed: 37 }),
    });
    const store = testStore();
    startBoost(store);
    expect(mock.callsOf('stop_game_monitor')).toHaveLength(1);

    mock.emit('game-started', { name: 'game.exe', pid: 4242 });
    expect(boostOf(store).activeGame).toEqual({ name: 'game.exe', pid: 4242 });
    await waitFor(() => expect(boostOf(store).message).toBe('Game Boost active: game.exe: freed 512 MB from 37 processes'));

    mock.emit('game-stopped', null);
    expect(boostOf(store).activeGame).toBeNull();
    expect(boostOf(store).message).not.toBe('');
  });

  it('shows a failed trim as an error toast and empties the message', async () => {
    installMockBridge({ free_system_ram: () => { throw 'free_ram: script timed out'; } });
    const store = testStore();
    await runBoost(store, 'Game Boost');
    expect(store.get().ui.toasts).toEqual([{ id: 1, msg: 'Game Boost failed: free_ram: script timed out', type: 'error' }]);
    expect(boostOf(store).message).toBe('');
    expect(boostOf(store).boosting).toBe(false);
  });

  it('stays boosting until the last of two overlapping trims ends, whose message stays', async () => {
    const trims = [deferred(), deferred()];
    const mock = installMockBridge({ free_system_ram: () => trims[mock.callsOf('free_system_ram').length - 1]!.promise });
    const store = testStore();
    startBoost(store);
    void runBoost(store, 'Game Boost');
    mock.emit('game-started', { name: 'cs2.exe' });
    await waitFor(() => expect(mock.callsOf('free_system_ram')).toHaveLength(2));

    trims[0]!.resolve({ before_used_gb: 9, after_used_gb: 8, freed_gb: 1, processes_trimmed: 10 });
    await waitFor(() => expect(boostOf(store).message).toBe('Game Boost: freed 1024 MB from 10 processes'));
    expect(boostOf(store).boosting).toBe(true);
    trims[1]!.resolve({ before_used_gb: 8, after_used_gb: 7.75, freed_gb: 0.25, processes_trimmed: 4 });
    await waitFor(() => expect(boostOf(store).boosting).toBe(false));
    expect(boostOf(store).message).toBe('Game Boost active: cs2.exe: freed 256 MB from 4 processes');
  });

  it('starts watching when Auto Boost is on and the game list arrives, once per list', async () => {
    const mock = installMockBridge({ start_game_monitor: () => null });
    const store = testStore();
    startBoost(store);
    setAutoBoost(store, true);
    expect(mock.callsOf('start_game_monitor')).toEqual([]);
    store.update('service', { games: { 'game.exe': {}, 'cs2.exe': {} } });
    store.update('service', { userCounts: { a: 1 } });
    await waitFor(() => expect(mock.callsOf('start_game_monitor')).toEqual([{ games: ['game.exe', 'cs2.exe'] }]));
  });
});
